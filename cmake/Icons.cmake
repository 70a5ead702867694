# The program's icon, made at build time from its one drawing,
# res/linux/icons/scalable/apps/rivo2quildo.svg: the PNG sizes of a hicolor
# theme in ${R2Q_ICON_DIR}/NxN/apps/ (rsvg-convert) and, for Windows, the
# .ico of the 16, 32, 48 and 256 pixel sizes (icotool).
set(R2Q_ICON_SVG ${CMAKE_SOURCE_DIR}/res/linux/icons/scalable/apps/rivo2quildo.svg)
set(R2Q_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(R2Q_ICON_SIZES 16 22 24 32 48 64 128 256)
set(R2Q_ICON_ICO ${CMAKE_BINARY_DIR}/res/rivo2quildo.ico)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(R2Q_ICON_PNGS)
foreach(n IN LISTS R2Q_ICON_SIZES)
  set(png ${R2Q_ICON_DIR}/${n}x${n}/apps/rivo2quildo.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${R2Q_ICON_DIR}/${n}x${n}/apps
                     COMMAND ${RSVG_CONVERT} -w ${n} -h ${n} -o ${png} ${R2Q_ICON_SVG}
                     DEPENDS ${R2Q_ICON_SVG}
                     VERBATIM)
  list(APPEND R2Q_ICON_PNGS ${png})
endforeach()

if(WIN32)
  find_program(ICOTOOL icotool REQUIRED)
  set(ico_pngs)
  foreach(n 16 32 48)
    list(APPEND ico_pngs ${R2Q_ICON_DIR}/${n}x${n}/apps/rivo2quildo.png)
  endforeach()
  # The 256 px size kept as PNG, as Windows reads it, not a 256 kB bitmap.
  set(ico_large ${R2Q_ICON_DIR}/256x256/apps/rivo2quildo.png)
  add_custom_command(OUTPUT ${R2Q_ICON_ICO}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/res
                     COMMAND ${ICOTOOL} -c -o ${R2Q_ICON_ICO} ${ico_pngs} -r ${ico_large}
                     DEPENDS ${ico_pngs} ${ico_large}
                     VERBATIM)
  add_custom_target(r2q_icons ALL DEPENDS ${R2Q_ICON_PNGS} ${R2Q_ICON_ICO})
else()
  add_custom_target(r2q_icons ALL DEPENDS ${R2Q_ICON_PNGS})
endif()
