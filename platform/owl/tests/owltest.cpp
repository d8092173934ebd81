// The layer's test program: an MDI frame with a tool bar and a status bar,
// children with an owner-drawn list measured in its own creation, a dialog
// with transfer and a validator, and a printout. Each command reports what
// ran in the status bar's message pane, which the window tests read.
#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "emftext.h"
#include "owl/owl.h"
#include "owltest.h"

namespace {

// OwlMain runs TestApp, whose main window is a TestFrame; the frame's commands open TestChild
// windows, run TestDialog and print ThreePages. Most handlers finish in Report, which writes
// through this shared pointer. Some commands are mapped in one class only and CM_SHARED in both
// frame and child, so the text reported also tells which object took the command. Dialog values
// stay in g_record from one run to the next.
owl::StatusBar *g_status;

// Does nothing until TestFrame's constructor has set g_status, so it can be called before there is
// a status bar.
void Report(const char *text) {
  if (g_status) g_status->SetText(text);
}

// An owner-drawn list that records whether it was measured while its own
// CreateWindowEx ran, and whether the object had its window then.
class MeasuredList : public owl::ListBox {
 public:
  MeasuredList(owl::Window *parent) : owl::ListBox(parent, IDC_MEASURED, 0, 0, 150, 100) {
    Attr.style |= LBS_OWNERDRAWFIXED;
  }
  // returned_ turns true only after the base Create is back, so a WM_MEASUREITEM that arrives
  // during creation still finds it false, and EvMeasure then records measuredInCreate as true.
  bool Create() override {
    bool ok = owl::ListBox::Create();
    returned_ = true;
    return ok;
  }
  bool measuredInCreate = false, boundAtMeasure = false;

  OWL_MAP(MeasuredList, owl::ListBox)
    OWL_MESSAGE(WM_MEASUREITEM, EvMeasure)
    OWL_MESSAGE(WM_DRAWITEM, EvDraw)
  OWL_END_MAP()

 private:
  LRESULT EvMeasure(WPARAM, LPARAM l) {
    measuredInCreate = !returned_;
    // Tells whether the object already knew its window handle when the message came, which during
    // creation is before CreateWindowEx has returned it to the caller.
    boundAtMeasure = GetHandle() != nullptr;
    reinterpret_cast<MEASUREITEMSTRUCT *>(l)->itemHeight = 23;
    return TRUE;
  }
  // Fills the row and draws no text: dark blue when selected, yellow otherwise, so the color alone
  // shows the state.
  LRESULT EvDraw(WPARAM, LPARAM l) {
    auto *d = reinterpret_cast<DRAWITEMSTRUCT *>(l);
    owl::Dc dc(d->hDC);
    dc.FillSolid(d->rcItem, (d->itemState & ODS_SELECTED) ? RGB(0, 0, 128) : RGB(255, 255, 0));
    return TRUE;
  }
  bool returned_ = false;
};

// A list that answers a command when it has the focus.
class FocusList : public owl::ListBox {
 public:
  FocusList(owl::Window *parent) : owl::ListBox(parent, IDC_FOCUSLIST, 160, 0, 120, 100) {}
  void SetupWindow() override {
    owl::ListBox::SetupWindow();
    AddString("alpha");
    AddString("beta");
  }
  OWL_MAP(FocusList, owl::ListBox)
    OWL_COMMAND(CM_FOCUSED, CmFocused)
    OWL_REFLECT(LBN_SELCHANGE, Changed)
  OWL_END_MAP()

 private:
  void CmFocused() { Report("focused:list"); }
  void Changed() {
    char b[64];
    snprintf(b, sizeof b, "list selection %d", GetSelIndex());
    Report(b);
  }
};

class TestChild : public owl::MdiChild {
 public:
  TestChild(owl::MdiClient *client, const char *title) : owl::MdiChild(client, title) {
    measured_ = new MeasuredList(this);
    remove_ = new owl::Button(this, IDC_REMOVE, "&Remove", 0, 110, 80, 24);
    new FocusList(this);
    report_ = new owl::Static(this, IDC_REPORT, "", 90, 110, 250, 20);
  }
  void SetupWindow() override {
    owl::MdiChild::SetupWindow();
    char b[80];
    // The bools print as 1 or 0, so a list measured during creation with its handle known gives
    // "measured in create: 1 bound: 1".
    snprintf(b, sizeof b, "measured in create: %d bound: %d", measured_->measuredInCreate,
             measured_->boundAtMeasure);
    report_->SetText(b);
    measured_->AddString("x");
  }
  ~TestChild() override { Report("child deleted"); }

  OWL_MAP(TestChild, owl::MdiChild)
    OWL_COMMAND(CM_SHARED, CmShared)
    OWL_COMMAND(CM_SELFDESTROY, CmSelfDestroy)
    OWL_NOTIFY(IDC_REMOVE, BN_CLICKED, RemoveButton)
  OWL_END_MAP()

 private:
  void CmShared() { Report("shared:child"); }
  void CmSelfDestroy() {
    // The object outlives its own handler: the deletion waits.
    Destroy();
    // note_ is a member, so this write and the Report after it need the object to be alive still
    // once Destroy has returned; a deletion inside Destroy would make both touch freed memory.
    snprintf(note_, sizeof note_, "destroyed itself");
    Report(note_);
  }
  void RemoveButton() {
    // The button is deleted while its own click notification is running.
    delete remove_;
    // Cleared so that a second run of the handler would delete a null pointer, which does nothing.
    remove_ = nullptr;
    Report("button removed");
  }
  MeasuredList *measured_;
  owl::Button *remove_;
  owl::Static *report_;
  char note_[32] = "";
};

class DigitsValidator : public owl::Validator {
 public:
  // Empty text passes because the loop never runs, so a field can be cleared while typing; IsValid
  // is what turns an empty field down. "12a" fails at the "a".
  bool IsValidInput(char *text, bool) override {
    for (const char *p = text; *p; ++p)
      if (*p < '0' || *p > '9') return false;
    return true;
  }
  bool IsValid(const char *text) override { return *text != 0; }
  void Error(owl::Window *owner) override {
    MessageBoxA(owner ? owner->GetHandle() : nullptr, "Digits wanted", "Test Dialog",
                MB_OK | MB_ICONWARNING);
  }
};

struct TransferRecord {
  owl::ComboBoxData combo;
  uint16_t check = 1;
  char digits[16] = "42";
};
TransferRecord g_record;

class TestDialog : public owl::Dialog {
 public:
  // The controls are given the addresses of g_record's fields, so the record must outlive the
  // dialog; being global, it does, and it carries values to the next dialog.
  explicit TestDialog(owl::Window *parent) : owl::Dialog(parent, IDD_TEST) {
    auto *c = new owl::ComboBox(this, IDC_COMBO, 40);
    c->SetTransferBuffer(&g_record.combo);
    auto *k = new owl::CheckBox(this, IDC_CHECK);
    k->SetTransferBuffer(&g_record.check);
    auto *e = new owl::Edit(this, IDC_DIGITS, 10);
    e->SetValidator(new DigitsValidator);
    e->SetTransferBuffer(g_record.digits, sizeof g_record.digits);
  }
};

class ThreePages : public owl::Printout {
 public:
  ThreePages() : owl::Printout("three pages") {}
  // Agrees with GetDialogInfo's range of 1 to 3; change both together.
  bool HasPage(int page) override { return page >= 1 && page <= 3; }
  void GetDialogInfo(int &minPage, int &maxPage, int &from, int &to) override {
    minPage = from = 1;
    maxPage = to = 3;
  }
  void PrintPage(int page, RECT &, unsigned) override {
    char b[32];
    snprintf(b, sizeof b, "Page %d", page);
    DC->TextOut(10, 10, b);
  }
};

class TestFrame : public owl::DecoratedMdiFrame {
 public:
  TestFrame() : owl::DecoratedMdiFrame("Owl Test", IDM_MAIN) {
    SetAccelerators(IDA_MAIN);
    SetIconResource(IDI_MAIN);
    auto *bar = new owl::ControlBar(this);
    bar->Attr.id = IDW_TOOLBAR;
    bar->Insert(new owl::ButtonGadget(IDB_GLYPH, CM_TOOL, owl::ButtonGadget::kCommand));
    // No map in this program has an entry for CM_TOOLNOBODY, unlike CM_TOOL on the button before
    // it.
    bar->Insert(new owl::ButtonGadget(IDB_GLYPH, CM_TOOLNOBODY, owl::ButtonGadget::kCommand));
    bar->Insert(new owl::SeparatorGadget(6));
    bar->Insert(new owl::ButtonGadget(IDB_GLYPH, CM_TOOLLATCH, owl::ButtonGadget::kNonExclusive));
    bar->Insert(new owl::ButtonGadget(9999, CM_TOOL, owl::ButtonGadget::kCommand));  // no glyph
    Insert(bar, kTop);
    g_status = new owl::StatusBar(this);
    g_status->Attr.id = IDW_STATUS;
    g_status->Insert(
        new owl::TextGadget(1, owl::Gadget::kRecessed, owl::TextGadget::kLeft, 8, "ready"));
    Insert(g_status, kBottom);
    SetHintBar(g_status);
    Attr.x = 40;
    Attr.y = 40;
    Attr.w = 700;
    Attr.h = 500;
  }

  OWL_MAP(TestFrame, owl::DecoratedMdiFrame)
    OWL_COMMAND(CM_NEWCHILD, CmNewChild)
    OWL_COMMAND(CM_DIALOG, CmDialog)
    OWL_COMMAND(CM_MISSING, CmMissing)
    OWL_COMMAND(CM_PRINTEMF, CmPrintEmf)
    OWL_COMMAND(CM_PRINT, CmPrint)
    OWL_COMMAND(CM_SHARED, CmShared)
    OWL_COMMAND(CM_REFUSED, CmRefused)
    OWL_COMMAND_ENABLE(CM_REFUSED, CeRefused)
    OWL_COMMAND(CM_TICKED, CmTicked)
    OWL_COMMAND_ENABLE(CM_TICKED, CeTicked)
    OWL_COMMAND(CM_THROW, CmThrow)
    OWL_COMMAND(CM_TOOL, CmTool)
    OWL_COMMAND(CM_TOOLLATCH, CmLatch)
    OWL_COMMAND_ENABLE(CM_TOOLLATCH, CeLatch)
  OWL_END_MAP()

 private:
  // The counter rises before it is used, so the first title is "Child 1". It never goes down, so a
  // closed child's number is not given out again, and a failed Create uses one up too.
  void CmNewChild() {
    char title[32];
    snprintf(title, sizeof title, "Child %d", ++children_);
    auto *c = new TestChild(GetMdiClient(), title);
    c->Attr.w = 360;
    c->Attr.h = 220;
    if (!c->Create()) Report("child failed");
  }
  void CmDialog() {
    // Filled only while empty, so opening the dialog again does not add "one" and "two" twice.
    if (g_record.combo.strings.empty()) {
      g_record.combo.AddString("one");
      g_record.combo.AddString("two", true);
    }
    TestDialog d(this);
    int r = d.Execute();
    char b[160];
    // After the dialog's result come the selection, check state, digits and string count; a record
    // left at its starting values ends in "|1|42|2".
    snprintf(b, sizeof b, "dialog %d: %s|%d|%s|%d", r, g_record.combo.selection.c_str(),
             g_record.check, g_record.digits, static_cast<int>(g_record.combo.strings.size()));
    Report(b);
  }
  void CmMissing() {
    owl::Dialog d(this, IDD_MISSING);
    char b[32];
    snprintf(b, sizeof b, "missing %d", d.Execute());
    Report(b);
  }
  void CmPrintEmf() {
    ThreePages p;
    owl::Printer printer;
    // The description needs two zero bytes at its end: one is written out, the literal adds the
    // other.
    HDC dc = CreateEnhMetaFileA(nullptr, "print.emf", nullptr, "owltest\0print\0");
    int n = printer.PrintTo(dc, SIZE{1000, 1400}, p);
    // Closing ends the recording and yields the handle that Read needs; dc is no longer valid
    // after it.
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    emftest::Records r = emftest::Read(emf);
    // Frees the handle only; print.emf stays on disk.
    DeleteEnhMetaFile(emf);
    std::string b = "printed " + std::to_string(n) + ":";
    for (auto &t : r.texts) b += " " + t;
    Report(b.c_str());
  }
  void CmPrint() {
    ThreePages p;
    owl::Printer printer;
    Report(printer.Print(this, p) ? "print done" : "print failed");
  }
  void CmShared() { Report("shared:frame"); }
  void CmRefused() { Report("refused ran"); }
  // Keeps the command disabled, so "refused ran" in the status bar would mean that it ran all the
  // same.
  void CeRefused(owl::CommandEnabler &ce) { ce.Enable(false); }
  void CmTicked() { Report("ticked"); }
  void CeTicked(owl::CommandEnabler &ce) {
    ce.Enable(true);
    ce.SetCheck(owl::CommandEnabler::kChecked);
    ce.SetText("Ticked &Item");
  }
  void CmThrow() { throw std::runtime_error("thrown"); }
  void CmTool() { Report("tool"); }
  // latched_ starts true, so the first click reports "unlatched". CeLatch shows the same flag as
  // the button's check state.
  void CmLatch() {
    latched_ = !latched_;
    Report(latched_ ? "latched" : "unlatched");
  }
  void CeLatch(owl::CommandEnabler &ce) {
    ce.Enable(true);
    ce.SetCheck(latched_ ? owl::CommandEnabler::kChecked : owl::CommandEnabler::kUnchecked);
  }
  int children_ = 0;
  bool latched_ = true;
};

class TestApp : public owl::Application {
 public:
  TestApp() : owl::Application("Owl Test") {}
  void InitMainWindow() override { SetMainWindow(new TestFrame); }
  // The frame is deleted here, while the Application base is still whole.
  ~TestApp() override { delete GetMainWindow(); }

  OWL_MAP(TestApp, owl::Application)
    OWL_COMMAND(CM_APPONLY, CmAppOnly)
  OWL_END_MAP()

 private:
  void CmAppOnly() { Report("application"); }
};

}  // namespace

int OwlMain(int, char *[]) {
  try {
    TestApp app;
    return app.Run();
  } catch (const std::exception &e) {
    // By now unwinding has destroyed app and with it the main window, so the box has no owner and
    // is task modal instead.
    MessageBoxA(nullptr, e.what(), "Owl Test exception", MB_OK | MB_TASKMODAL);
    return 3;
  }
}
