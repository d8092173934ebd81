// Adds a PostScript printer to the Wine prefix it runs in, printing into a
// file, and makes it the default printer (unless "nodefault" follows):
//   zebprinter.exe NAME FILE [nodefault]
// Wine's PostScript driver reads the printer's description (a PPD file,
// written here into the Windows directory as zebprint.ppd); a port that is
// a file name makes the spooler write each job into that file.
#include <windows.h>
#include <winspool.h>
#include <stdio.h>

static const char ppd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"ZEBPRINT.PPD\"\n"
    "*Manufacturer: \"Zeb\"\n"
    "*Product: \"(Zeb File Printer)\"\n"
    "*ModelName: \"Zeb File Printer\"\n"
    "*ShortNickName: \"Zeb File Printer\"\n"
    "*NickName: \"Zeb File Printer\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n"
    "*FileSystem: False\n"
    "*Throughput: \"1\"\n"
    "*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n"
    "*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*PageSize Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*DefaultImageableArea: A4\n"
    "*ImageableArea A4/A4: \"18 18 577 824\"\n"
    "*ImageableArea Letter/Letter: \"18 18 594 774\"\n"
    "*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595 842\"\n"
    "*PaperDimension Letter/Letter: \"612 792\"\n";

int main(int argc, char **argv) {
  if (argc != 3 && !(argc == 4 && !lstrcmpA(argv[3], "nodefault"))) {
    fprintf(stderr, "usage: zebprinter NAME FILE [nodefault]\n");
    return 2;
  }
  char path[MAX_PATH + 16];
  UINT n = GetWindowsDirectoryA(path, MAX_PATH);
  if (!n || n >= MAX_PATH) return 1;
  lstrcatA(path, "\\zebprint.ppd");
  FILE *f = fopen(path, "wb");
  if (!f || fwrite(ppd, 1, sizeof ppd - 1, f) != sizeof ppd - 1 || fclose(f)) {
    fprintf(stderr, "zebprinter: cannot write %s\n", path);
    return 1;
  }
  DRIVER_INFO_3A di = {};
  di.cVersion = 3;
  di.pName = (char *)"Wine PostScript Driver";
  di.pDriverPath = (char *)"wineps.drv";
  di.pDataFile = path;
  di.pConfigFile = (char *)"wineps.drv";
  di.pDefaultDataType = (char *)"RAW";
  if (!AddPrinterDriverExA(0, 3, (BYTE *)&di, APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)) {
    fprintf(stderr, "zebprinter: AddPrinterDriverEx failed (%lu)\n", GetLastError());
    return 1;
  }
  PRINTER_INFO_2A pi = {};
  pi.pPrinterName = argv[1];
  pi.pPortName = argv[2];
  pi.pDriverName = di.pName;
  pi.pPrintProcessor = (char *)"WinPrint";
  pi.pDatatype = (char *)"RAW";
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterA(0, 2, (BYTE *)&pi);
  if (!h) {
    fprintf(stderr, "zebprinter: AddPrinter failed (%lu)\n", GetLastError());
    return 1;
  }
  ClosePrinter(h);
  if (argc == 3 && !SetDefaultPrinterA(argv[1])) {
    fprintf(stderr, "zebprinter: SetDefaultPrinter failed (%lu)\n", GetLastError());
    return 1;
  }
  return 0;
}
