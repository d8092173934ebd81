// Writes a hand-over block that holds no NUL in any of its 780 bytes ("-m "
// and a name filling the rest) and tells the running viewer, as a second
// start would: the test of the receiver's bound on what it reads.
#include <windows.h>

#include <cstring>

int main() {
  constexpr int kBlockSize = 780;
  HWND frame = FindWindowA("ZEB Duoscope", nullptr);
  HANDLE block = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "Duo_FileMapping");
  if (!frame || !block) return 2;
  char *view = static_cast<char *>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, kBlockSize));
  if (!view) return 3;
  memset(view, 'q', kBlockSize);
  memcpy(view, "-m Z:\\", 6);
  UnmapViewOfFile(view);
  DWORD_PTR result = 0;
  SendMessageTimeoutA(frame, RegisterWindowMessageA("DUO_WAS_HERE"), 0, 0, SMTO_ABORTIFHUNG, 15000,
                      &result);
  CloseHandle(block);
  return 0;
}
