#!/usr/bin/env bash
# The Debian package as the README's Install recipe makes it: a build of its own, configured
# as the recipe configures it (no tests), the maintainer named as a packager names it, then
# `cpack -G DEB`. Checks what Debian asks of a package: its files where Debian puts them,
# lintian with every check on reporting no error and no warning, a stripped program that
# hardening-check finds hardened, dependencies on what the program loads and nothing else,
# units whose sandbox systemd rates safe, and the packaged program serving the packaged demo.
# Usage: debian_package_test.sh SOURCE-DIR SCRATCH-DIR VERSION CMAKE-ARGUMENTS...
set -euo pipefail
source_dir=$1 scratch=$2 version=$3
shift 3

rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}
run() {  # a step's output shown only when it fails
  "$@" >"$scratch/step.log" 2>&1 || { cat "$scratch/step.log" >&2; fail "failed: $*"; }
}

build=$scratch/build
export DEBFULLNAME="Pat Packager" DEBEMAIL="pat@packager.test"
run cmake -S "$source_dir" -B "$build" -DBUILD_TESTING=OFF "$@"
run cmake --build "$build" -j 4 --target electa
(cd "$build" && run cpack -G DEB)
deb=$build/electa_${version}_amd64.deb
[[ -f $deb ]] || fail "no package $deb: $(ls "$build")"

dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$scratch/files"
for f in ./usr/bin/electa ./usr/share/man/man1/electa.1.gz ./usr/share/doc/electa/README.md \
         ./usr/share/doc/electa/copyright ./usr/share/doc/electa/changelog.gz \
         ./usr/share/doc/electa/NEWS.gz ./usr/share/doc/electa/examples/ELECTA.CFG \
         ./usr/share/doc/electa/examples/DOOR.SYS ./usr/share/doc/electa/examples/install-xtrn.ini \
         ./usr/share/electa/ELECTA.CFG ./usr/lib/systemd/system/electa.socket \
         ./usr/lib/systemd/system/electa@.service; do
  grep -q " $f\$" "$scratch/files" || fail "not in the package: $f"
done
grep -qx -- "-rwxr-xr-x ./usr/share/doc/electa/examples/electa-envy.sh" "$scratch/files" ||
  fail "electa-envy.sh is not runnable: $(grep envy "$scratch/files")"
[[ $(dpkg-deb -f "$deb" Maintainer) == "Pat Packager <pat@packager.test>" ]] ||
  fail "the maintainer is not the packager's: $(dpkg-deb -f "$deb" Maintainer)"

# Every check lintian has, at every level; no error, no warning.
if ! lintian --fail-on error,warning -EvIL +pedantic "$deb" >"$scratch/lintian.log" 2>&1 ||
  grep -qE '^[EW]: ' "$scratch/lintian.log"; then
  cat "$scratch/lintian.log" >&2
  fail "lintian finds errors or warnings"
fi

root=$scratch/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/electa
file "$program" | grep -q ", stripped" || fail "not stripped: $(file "$program")"
"$program" --version | head -n 1 | grep -qx "electa $version" || fail "not version $version"

# Hardened as Debian builds: each of hardening-check's findings is yes, except that it
# finds stack-clash probes only in functions with a variable-sized frame, which the program
# has none of; the flag itself shows in the compiler switches recorded in the unstripped
# program.
hardening-check "$program" >"$scratch/hardening.log" 2>&1 || true
for finding in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
               "Read-only relocations" "Immediate binding" "Control flow integrity"; do
  grep -q "^ $finding: yes" "$scratch/hardening.log" ||
    { cat "$scratch/hardening.log" >&2; fail "hardening-check: $finding is not yes"; }
done
grep -qE "^ Stack clash protection: (yes|unknown, no -fstack-clash-protection instructions found)" \
  "$scratch/hardening.log" || { cat "$scratch/hardening.log" >&2; fail "stack clash protection"; }
producer=$(readelf --debug-dump=info "$build/electa" 2>/dev/null | grep -m 1 "DW_AT_producer" || true)
[[ $producer == *-fstack-clash-protection* ]] || fail "not built with -fstack-clash-protection"

# Linked as Debian links: the C, terminal and signing libraries shared (as dpkg-shlibdeps found
# them), the C++ runtime linked in.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libncursesw6 libtinfo6 libsodium23; do
  [[ $depends == *"$library "* ]] || fail "$library is not among the dependencies: $depends"
done
if echo "$depends" | grep -qE "libstdc|libgcc|libgtest|libvterm|ncurses-base"; then
  fail "a dependency the program does not load: $depends"
fi

# The service's sandbox: systemd rates it 4.0 or lower ("OK" or better).
systemd-analyze security --offline=yes "$root/usr/lib/systemd/system/electa@.service" \
  >"$scratch/security.log" 2>&1 || true
exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' "$scratch/security.log")
[[ -n $exposure ]] || { cat "$scratch/security.log" >&2; fail "no exposure level"; }
awk -v e="$exposure" 'BEGIN { exit !(e <= 4.0) }' || fail "the service's exposure is $exposure"
grep -qx "MaxConnectionsPerSource=[0-9]*" "$root/usr/lib/systemd/system/electa.socket" ||
  fail "the socket does not limit connections per caller's address"

# Synchronet keeps 100 characters of a command line: every program the examples register
# fits, naming the packaged program.
ini=$root/usr/share/doc/electa/examples/install-xtrn.ini
programs=$(grep -c '^\[prog:' "$ini")
((programs > 0)) || fail "install-xtrn.ini registers no program"
for key in name cmd type settings; do
  (($(grep -c "^$key = ." "$ini") == programs)) || fail "install-xtrn.ini: a program without $key"
done
while read -r cmd; do
  ((${#cmd} <= 100)) || fail "longer than Synchronet keeps: $cmd"
  [[ $cmd == /usr/bin/electa\ * ]] || fail "not the packaged program: $cmd"
done < <(sed -n 's/^cmd = //p' "$ini")

# The packaged program serves a copy of the packaged demo, as the README says.
cp -r "$root/usr/share/doc/electa/examples" "$scratch/demo"
(cd "$scratch/demo" && "$program" --com=stdio ELECTA.CFG </dev/null >"$scratch/seen" 2>&1) ||
  { cat "$scratch/seen" >&2; fail "the demo did not run"; }
grep -q "President Election Poll" "$scratch/seen" || fail "the demo was not served"
