// The window benchmark on the layer: an MDI frame with a tool bar of three
// buttons, a status bar and one child holding a list box and a button.
//   layer_bench start FILE   records the time from process start to the end
//                            of the frame's first paint, and exits
//   layer_bench route FILE   records the time of one routed command: sent to
//                            the frame, handled by the focused list in the child
#include <windows.h>

#include <cstring>

#include "common.h"
#include "owl/owl.h"

namespace {

const char *g_file;
bool g_route;
int g_count;

class List : public owl::ListBox {
 public:
  explicit List(owl::Window *p) : owl::ListBox(p, 10, 0, 0, 200, 150) {}
  OWL_MAP(List, owl::ListBox)
    OWL_COMMAND(winbench::kCommand, Cm)
  OWL_END_MAP()
  void Cm() { ++g_count; }
};

class Child : public owl::MdiChild {
 public:
  explicit Child(owl::MdiClient *c) : owl::MdiChild(c, "Child") {
    list = new List(this);
    new owl::Button(this, 11, "Button", 0, 160, 80, 24);
  }
  List *list;
};

class Frame : public owl::DecoratedMdiFrame {
 public:
  Frame() : owl::DecoratedMdiFrame("Bench", 100) {
    auto *bar = new owl::ControlBar(this);
    for (int i = 0; i < 3; ++i)
      bar->Insert(new owl::ButtonGadget(300, 301 + i, owl::ButtonGadget::kCommand, true));
    Insert(bar, kTop);
    auto *status = new owl::StatusBar(this);
    Insert(status, kBottom);
    Attr.x = Attr.y = 20;
    Attr.w = 640;
    Attr.h = 480;
  }
  void SetupWindow() override {
    owl::DecoratedMdiFrame::SetupWindow();
    child_ = new Child(GetMdiClient());
    child_->Attr.w = 300;
    child_->Attr.h = 250;
    child_->Create();
  }
  OWL_MAP(Frame, owl::DecoratedMdiFrame)
    OWL_MESSAGE(WM_PAINT, EvPaint)
    OWL_MESSAGE(WM_USER, EvReady)
  OWL_END_MAP()
  LRESULT EvPaint(WPARAM, LPARAM) {
    LRESULT r = DefaultProcessing();
    if (!painted_) {
      painted_ = true;
      PostMessage(WM_USER);
    }
    return r;
  }
  LRESULT EvReady(WPARAM, LPARAM) {
    // Everything queued for the first paint is done by now.
    UpdateWindow(GetHandle());
    if (g_route) {
      child_->list->SetFocus();
      winbench::Result(g_file, "route_ns",
                       winbench::TimeCommands(GetHandle(), winbench::kCommand, winbench::kRounds));
      if (g_count != winbench::kRounds)
        winbench::Result(g_file, "route_lost", winbench::kRounds - g_count);
    } else {
      winbench::Result(g_file, "start_ms", winbench::SinceStart());
    }
    PostQuitMessage(0);
    return 0;
  }

 private:
  bool painted_ = false;
  Child *child_ = nullptr;
};

class App : public owl::Application {
 public:
  void InitMainWindow() override { SetMainWindow(new Frame); }
};

}  // namespace

int OwlMain(int argc, char *argv[]) {
  if (argc < 3) return 2;
  g_route = !strcmp(argv[1], "route");
  g_file = argv[2];
  App app;
  int r = app.Run();
  delete app.GetMainWindow();
  return r;
}
