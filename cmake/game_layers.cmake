# The game, in layers that depend one way, each a folder of its own:
#   state (the record, settings, the house's tables) <- play <- scene <- puzzles; play <- online;
#   all of them <- app (the root, the screen flow, the class list, main).
# The clip layers never name the application: where the play screen needs the screen container it
# asks through an interface the play layer owns (play/PlayScreenHost.h).
#
# latchkey_game_layer(NAME [LAYERS lower game layers...] [RUNTIME runtime layers...]
#                     [PACKAGES pkg-config modules...] [HEADERS headers...] [EXCLUDE files...])
# makes the static library latchkey_game_NAME from the folder NAME. Its files include the game's own
# headers as "folder/file.h" (this layer's folder or a lower layer's), the runtime's as "file.h" (of
# the runtime layers named, with theirs in turn), and with <> the C++ standard library and HEADERS.
# The layers.game.NAME tests hold every layer to its row.
set_property(GLOBAL PROPERTY LATCHKEY_GAME_LAYERS "")

function(latchkey_game_layer name)
  cmake_parse_arguments(L "" "" "LAYERS;RUNTIME;PACKAGES;HEADERS;EXCLUDE" ${ARGN})
  set(links "")
  set(headers ${L_HEADERS})
  set(folders ${name})
  set(runtime_folders "")
  foreach(l ${L_LAYERS})
    if(NOT TARGET latchkey_game_${l})
      message(FATAL_ERROR "game layer ${name} names ${l}, which is not a game layer made before it")
    endif()
    list(APPEND links latchkey_game_${l})
    get_target_property(h latchkey_game_${l} LATCHKEY_HEADERS)
    get_target_property(f latchkey_game_${l} LATCHKEY_FOLDERS)
    get_target_property(r latchkey_game_${l} LATCHKEY_RUNTIME_FOLDERS)
    list(APPEND headers ${h})
    list(APPEND folders ${f})
    list(APPEND runtime_folders ${r})
  endforeach()
  foreach(l ${L_RUNTIME})
    if(NOT TARGET latchkey_${l})
      message(FATAL_ERROR "game layer ${name} names ${l}, which is not a runtime layer")
    endif()
    list(APPEND links latchkey_${l})
    get_target_property(h latchkey_${l} LATCHKEY_HEADERS)
    get_target_property(f latchkey_${l} LATCHKEY_FOLDERS)
    list(APPEND headers ${h})
    list(APPEND runtime_folders ${f})
  endforeach()
  if(L_PACKAGES)
    pkg_check_modules(LK_game_${name} REQUIRED IMPORTED_TARGET ${L_PACKAGES})
    list(APPEND links PkgConfig::LK_game_${name})
  endif()
  list(REMOVE_DUPLICATES headers)
  list(REMOVE_DUPLICATES folders)
  list(REMOVE_DUPLICATES runtime_folders)

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  foreach(x ${L_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${name}/${x})
  endforeach()
  add_library(latchkey_game_${name} STATIC ${sources})
  target_include_directories(latchkey_game_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(latchkey_game_${name} PUBLIC ${links})
  set_target_properties(latchkey_game_${name} PROPERTIES
    LATCHKEY_HEADERS "${headers}" LATCHKEY_FOLDERS "${folders}" LATCHKEY_RUNTIME_FOLDERS "${runtime_folders}"
    LATCHKEY_LINKS "${links}")
  set_property(GLOBAL APPEND PROPERTY LATCHKEY_GAME_LAYERS ${name})
endfunction()

# Once the whole project is read: no game layer links more than its row gives it.
function(latchkey_check_game_layers)
  get_property(layers GLOBAL PROPERTY LATCHKEY_GAME_LAYERS)
  foreach(name ${layers})
    latchkey_check_layer_links(latchkey_game_${name})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL latchkey_check_game_layers)
