#!/usr/bin/env bash
# The package's changelog and the AppStream metainfo name the version being built, so a new
# version cannot ship with an old changelog entry.
# Usage: package_versions.sh SOURCE_ROOT VERSION DEBIAN_REVISION
set -uo pipefail
root=$1
version=$2
revision=$3
status=0
changelog=$(head -n 1 "$root/res/debian/changelog")
[ "$changelog" = "varne-report ($version-$revision) unstable; urgency=medium" ] || {
    echo "res/debian/changelog starts with '$changelog': add an entry for $version-$revision"
    status=1
}
for metainfo in "$root"/res/metainfo/*.metainfo.xml; do
    release=$(grep -m 1 -o '<release version="[^"]*"' "$metainfo")
    [ "$release" = "<release version=\"$version\"" ] || {
        echo "$(basename "$metainfo")'s newest release is $release: add $version to it"
        status=1
    }
done
exit $status
