; The ZENTHARAX installer, for one player and without administrator rights:
; the game into %LOCALAPPDATA%\Programs\ZENTHARAX (or a folder the player
; picks), a Start-menu entry, and an uninstaller beside the game that takes
; away exactly what was installed. The player's scores (%APPDATA%\zentharax)
; are the player's: neither touched nor removed.
;   makensis -DVERSION=0.2.0 -DSOURCE=DIR -DICON=ICO -DOUTFILE=SETUP.exe installer.nsi
; SOURCE is the unpacked Windows zip, ICON the game's .ico (script/windows
; makes both).
; A 64-bit installer for the 64-bit game (and Wine without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZENTHARAX"
!define SHORTCUT "$SMPROGRAMS\ZENTHARAX.lnk"

Name "ZENTHARAX"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\ZENTHARAX"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "ZENTHARAX"
VIAddVersionKey /LANG=1033 "FileDescription" "ZENTHARAX installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "the ZENTHARAX developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 the ZENTHARAX developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\zentharax.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The files of the game, one list for both ways.
!macro ZX_GAME_FILES EACH
  !insertmacro ${EACH} "zentharax.exe"
  !insertmacro ${EACH} "zentharax-sim.exe"
  !insertmacro ${EACH} "zentharax-net.exe"
  !insertmacro ${EACH} "SDL.dll"
  !insertmacro ${EACH} "des.txt"
  !insertmacro ${EACH} "charset.txt"
  !insertmacro ${EACH} "icon.bmp"
  !insertmacro ${EACH} "README.txt"
!macroend
!macro ZX_INSTALL NAME
  File "${SOURCE}/${NAME}"
!macroend
!macro ZX_REMOVE NAME
  Delete "$INSTDIR\${NAME}"
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  !insertmacro ZX_GAME_FILES ZX_INSTALL
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; Started in its own folder, as a double-click in Explorer starts it.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\zentharax.exe" "" "$INSTDIR\zentharax.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "ZENTHARAX"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zentharax.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the ZENTHARAX developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "${SHORTCUT}"
  !insertmacro ZX_GAME_FILES ZX_REMOVE
  Delete "$INSTDIR\Uninstall.exe"
  ; Only if empty: whatever else the player put there stays. So does the
  ; folder of every player's programs, unless the install made it and it is
  ; empty again.
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
