# The checks every Debian package of the project gets from its file name,
# its control fields and lintian. Sourced by the package checks, which
# define fail MESSAGE (say it and exit non-zero).

# deb_expect_fields DEB PACKAGE SCRATCH-DIR NEEDED...: DEB is named
# PACKAGE_VERSION_amd64.deb for the version in CMakeLists.txt, its Depends
# holds each NEEDED text, and lintian finds no error in it (its warnings are
# shown; its output is kept in SCRATCH-DIR).
deb_expect_fields() {
  local deb=$1 package=$2 scratch=$3 version depends needed
  shift 3
  version=$(sed -n 's/^project(zentharax VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt")
  [ "$(basename "$deb")" = "${package}_${version}_amd64.deb" ] || fail "package named $(basename "$deb"), not for version $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in "$@"; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends: $depends has no $needed"
  done
  echo "ok: $(basename "$deb"), Depends: $depends"

  lintian --fail-on error "$deb" >"$scratch/lintian" 2>&1 || fail "lintian: $(cat "$scratch/lintian")"
  grep -v '^running with root privileges' "$scratch/lintian" || true
  echo "ok: lintian without errors"
}
