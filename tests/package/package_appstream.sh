#!/usr/bin/env bash
# The packaged AppStream metainfo validates without errors (offline), and the desktop entry it
# launches is in the package.
# Usage: package_appstream.sh   (PACKAGE_DIR set)
source "$(dirname "$0")/lib.sh"
extract_package
for id in org.example.varne_report org.example.varne_records; do
    metainfo=$scratch/root/usr/share/metainfo/$id.metainfo.xml
    [ -f "$metainfo" ] || { fail "the package lacks $id.metainfo.xml"; continue; }
    appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate finds errors in $id"
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [ -f "$scratch/root/usr/share/applications/$launchable" ] ||
        fail "$id launches '$launchable', which the package lacks"
    icon=$(sed -n 's/^Icon=//p' "$scratch/root/usr/share/applications/$launchable")
    [ -f "$scratch/root/usr/share/icons/hicolor/256x256/apps/$icon.png" ] ||
        fail "$launchable shows the icon '$icon', which the package lacks"
done
finish
