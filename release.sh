#!/usr/bin/env bash
# Makes every release asset of a commit in a folder, each built from the
# commit's source archive unpacked where no git checkout is: the source
# archive verrant-<version>.tar.gz, for every architecture of
# cmake/architectures.txt its Debian package, its RPM package (where RPM has
# the architecture) and its static tarball, the two Windows zips, and
# SHA256SUMS of them all. Needs what `bash install-packages.sh test` installs.
#   bash release.sh [COMMIT [FOLDER]]     (the checked-out commit, dist/)
set -euo pipefail
cd "$(dirname "$0")"
commit=${1:-HEAD} dist=${2:-dist}
version=$(sed -n 's/^project(verrant VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
name=verrant-$version
# The archive is unpacked and built here, kept for a look afterwards.
work=build/release/$(basename "$dist")
rm -rf "$dist" "$work" && mkdir -p "$dist" "$work"
dist=$(realpath "$dist")

# In a clone, git archive of the commit; in sources unpacked from such an
# archive, the files as they stand, stamped with the commit's time that
# git archive wrote into cmake/commit-time.txt.
if git -c safe.directory="$PWD" rev-parse --git-dir >/dev/null 2>&1; then
  git -c safe.directory="$PWD" archive --prefix="$name/" "$commit"
else
  tar -c --exclude=./build --exclude=./dist --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="@$(cat cmake/commit-time.txt)" --transform="s,^\.,$name," .
fi | gzip -n >"$dist/$name.tar.gz"
tar -xzf "$dist/$name.tar.gz" -C "$work"

presets=(default windows windows64 $(awk '/^[a-z]/ && $3 != "-" {print $1}' cmake/architectures.txt))
for preset in "${presets[@]}"; do
  targets=(verrant)
  [[ $preset == windows* ]] || targets+=(verrant_static compressed_docs)
  echo "release.sh: building $preset"
  (cd "$work/$name" && cmake --preset "$preset" >/dev/null && cmake --build "build/$preset" -j 2 \
    --target "${targets[@]}" >/dev/null && cd "build/$preset" && cpack >/dev/null)
  find "$work/$name/build/$preset" -maxdepth 1 -name 'verrant*' \
    \( -name '*.deb' -o -name '*.rpm' -o -name '*.tar.gz' -o -name '*.zip' \) -exec cp {} "$dist" \;
done
(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "release.sh: $(ls "$dist" | wc -l) files in $dist"
