# The Windows installer is made by scripts/windows with NSIS (res/windows/varne-report.nsi) from
# what `cmake --install` puts below a staging prefix: the programs in bin/ and the shipped
# Configure/ files in share/varne-report/Configure (res/), the same relation the Linux install
# keeps, and the licence.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
