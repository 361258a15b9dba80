# Where an installed game puts itself. The defaults follow the FHS for games: the program in games/
# and its data in share/games/ragbrawl, so a prefix of /usr gives /usr/games/ragbrawl and
# /usr/share/games/ragbrawl. The desktop entry, icons, metainfo and man page stay in the shared
# folders (share/applications, share/icons, share/metainfo, share/man) where desktops look.
#
# The program finds its data through the path from its own folder to the data folder, worked out
# here and compiled in, so an installed tree can be moved as a whole (cmake --install --prefix P).

set(RB_INSTALL_GAMEBINDIR "games" CACHE STRING "Folder of the installed program, under the prefix")
set(RB_INSTALL_GAMEDATADIR "${CMAKE_INSTALL_DATADIR}/games/ragbrawl" CACHE STRING
    "Folder of the installed game's data (assets, sound bank, fallback font), under the prefix")
option(RB_BUNDLE_FONT "Install a copy of the DejaVu Sans font with the data, used when fontconfig finds none" ON)

foreach(_dir RB_INSTALL_GAMEBINDIR RB_INSTALL_GAMEDATADIR)
  if(IS_ABSOLUTE "${${_dir}}")
    set(_full_${_dir} "${${_dir}}")
  else()
    set(_full_${_dir} "${CMAKE_INSTALL_PREFIX}/${${_dir}}")
  endif()
endforeach()
file(RELATIVE_PATH RB_DATA_FROM_BIN "${_full_RB_INSTALL_GAMEBINDIR}" "${_full_RB_INSTALL_GAMEDATADIR}")
if(RB_DATA_FROM_BIN STREQUAL "")
  set(RB_DATA_FROM_BIN ".")
endif()

# A build-tree program reads its data from the source tree. It learns where that is from this marker
# beside it, which is never installed: an installed game never falls back to the sources.
file(WRITE "${CMAKE_BINARY_DIR}/ragbrawl.source-tree" "${CMAKE_SOURCE_DIR}\n")

# Installs the program and its data; called once every target exists.
function(rb_install_game)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/engine/app/AssetPaths.cpp TARGET_DIRECTORY rb_app
                              PROPERTIES COMPILE_DEFINITIONS "RB_DATA_FROM_BIN=\"${RB_DATA_FROM_BIN}\"")

  install(TARGETS ragbrawl RUNTIME DESTINATION ${RB_INSTALL_GAMEBINDIR})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${RB_INSTALL_GAMEDATADIR}/assets)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/soundbank/ DESTINATION ${RB_INSTALL_GAMEDATADIR}/soundbank OPTIONAL)

  if(RB_BUNDLE_FONT)
    find_file(RB_DEJAVU_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu
              /usr/share/fonts/TTF NO_DEFAULT_PATH)
    if(RB_DEJAVU_FONT)
      install(FILES ${RB_DEJAVU_FONT} DESTINATION ${RB_INSTALL_GAMEDATADIR}/fonts)
      find_file(RB_DEJAVU_LICENSE copyright LICENSE PATHS /usr/share/doc/fonts-dejavu-core NO_DEFAULT_PATH)
      if(RB_DEJAVU_LICENSE)
        install(FILES ${RB_DEJAVU_LICENSE} DESTINATION ${RB_INSTALL_GAMEDATADIR}/fonts RENAME LICENSE-DejaVu)
      endif()
    else()
      message(STATUS "DejaVuSans.ttf not found: the installed game relies on fontconfig for its font")
    endif()
  endif()

  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY.md ${CMAKE_SOURCE_DIR}/README.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ragbrawl)
endfunction()
