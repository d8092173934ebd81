// The tests' hand-over sender: sends the running scheduler's frame a
// WM_COPYDATA block and prints the frame's answer.
//   vxsched_sender good TEXT     the text with its NUL and the right number
//   vxsched_sender nonul TEXT    the text without its NUL
//   vxsched_sender empty         no data
//   vxsched_sender wrong TEXT    another dwData
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  HWND frame = FindWindowA("ZEBVX_SCHEDULER_CLASS", nullptr);
  if (!frame) {
    printf("no frame\n");
    return 1;
  }
  std::string mode = argv[1], text = argc > 2 ? argv[2] : "";
  COPYDATASTRUCT cds = {};
  cds.dwData = RegisterWindowMessageA("ZEB_SCHEDULEPARSE");
  cds.lpData = &text[0];
  cds.cbData = static_cast<DWORD>(text.size() + 1);
  if (mode == "nonul") cds.cbData = static_cast<DWORD>(text.size());
  if (mode == "empty") {
    cds.cbData = 0;
    cds.lpData = nullptr;
  }
  if (mode == "wrong") cds.dwData = 12345;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 10000,
                           &result)) {
    printf("no answer\n");
    return 1;
  }
  printf("%lu\n", static_cast<unsigned long>(result));
  return 0;
}
