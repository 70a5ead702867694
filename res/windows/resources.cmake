# r2q_windows_resources(target description): icon, version resource and
# application manifest of one Windows program.
function(r2q_windows_resources target description)
  set(R2Q_PROGRAM ${target})
  set(R2Q_DESCRIPTION "${description}")
  set(R2Q_RES_DIR ${CMAKE_SOURCE_DIR}/res/windows)
  set(R2Q_MANIFEST ${CMAKE_BINARY_DIR}/res/${target}.manifest)
  configure_file(${R2Q_RES_DIR}/rivo2quildo.manifest ${R2Q_MANIFEST} @ONLY)
  configure_file(${R2Q_RES_DIR}/program.rc.in ${CMAKE_BINARY_DIR}/res/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/res/${target}.rc)
  set_property(SOURCE ${CMAKE_BINARY_DIR}/res/${target}.rc TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
               ${R2Q_ICON_ICO} ${R2Q_MANIFEST})
  add_dependencies(${target} r2q_icons)
endfunction()
