# The Windows installer is made by scripts/windows with NSIS (res/windows/varne-report.nsi) from
# what `cmake --install` puts below a staging prefix: the programs in bin/ and the shipped
# Configure/ files in share/varne-report/Configure, the same relation the Linux install keeps.
install(FILES ${CMAKE_SOURCE_DIR}/res/Configure/Varne_Com.txt.example
              ${CMAKE_SOURCE_DIR}/res/Configure/Varne_wordlabel.abl
              ${CMAKE_SOURCE_DIR}/res/Configure/Varne_Report.docx
    DESTINATION ${CMAKE_INSTALL_DATADIR}/varne-report/Configure)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
