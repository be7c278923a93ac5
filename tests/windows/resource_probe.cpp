// What Windows itself reads from an exe's resources, for resources_test.sh:
//   resource_probe EXE
// prints "version A.B.C.D", the version strings, the manifest, and the icon
// as Windows draws it at 16, 32, 48 and 256 pixels ("icon N" then N rows of
// RRGGBBAA words).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Windows picks the closest image in icon group 1 and scales it if none has the asked size; the
// colour bitmap is then read back as pixels. An icon without a colour bitmap counts as missing.
void print_icon(HMODULE exe, int size) {
  auto icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  ICONINFO info;
  if (icon == nullptr || !GetIconInfo(icon, &info) || info.hbmColor == nullptr) {
    std::printf("icon %d missing\n", size);
    return;
  }
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // At 32 bits a pixel the rows need no padding: in a 16-pixel icon, x 3 on row 2 starts at byte 4
  // * (2 * 16 + 3) = 140.
  std::vector<unsigned char> bgra(4 * size * size);
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, info.hbmColor, 0, size, bgra.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != size) {
    std::printf("icon %d unreadable\n", size);
    return;
  }
  std::printf("icon %d\n", size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const unsigned char* p = &bgra[4 * (y * size + x)];
      // The bytes lie as blue, green, red, alpha, so the indices reorder them to RRGGBBAA.
      std::printf("%s%02x%02x%02x%02x", x ? " " : "", p[2], p[1], p[0], p[3]);
    }
    std::printf("\n");
  }
}

void print_version(const wchar_t* exe) {
  DWORD ignored;
  // The size is 0 when there is no version resource. VerQueryValueW returns pointers into this
  // block, so it must outlive their use.
  std::vector<char> block(GetFileVersionInfoSizeW(exe, &ignored));
  if (block.empty() || !GetFileVersionInfoW(exe, 0, static_cast<DWORD>(block.size()), block.data())) {
    std::printf("version missing\n");
    return;
  }
  VS_FIXEDFILEINFO* fixed;
  UINT length;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
    std::printf("version %lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  }
  for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileDescription", L"OriginalFilename"}) {
    // Only this one language and code page table is searched; a string not found there prints no
    // line.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value;
    if (VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) {
      std::printf("%ls %ls\n", name, value);
    }
  }
}

void print_manifest(HMODULE exe) {
  HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (found == nullptr) {
    std::printf("manifest missing\n");
    return;
  }
  const char* text = static_cast<const char*>(LockResource(LoadResource(exe, found)));
  // Resource text carries no terminating zero, so its size limits the print. The end line marks
  // where the multi-line text stops.
  std::printf("manifest\n%.*s\nend of manifest\n", static_cast<int>(SizeofResource(exe, found)), text);
}

}  // namespace

// Exit status 2 means a wrong argument count and 1 an exe that would not load; missing resources
// show in the output and still give 0.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  // Mapped for its resources only, so none of the exe's code runs.
  HMODULE exe = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (exe == nullptr) return 1;
  print_version(argv[1]);
  print_manifest(exe);
  for (int size : {16, 32, 48, 256}) print_icon(exe, size);
  return 0;
}
