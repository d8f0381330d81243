# The dependency rule between layers: game code includes platform headers only (never sim,
# the JNI back-end, tools or tests), and platform, sim and the JNI back-end never include game
# code. Run by CTest.
#
# Within the game, the subsystems stand in layers, lowest first: a folder includes folders of
# lower layers only, never a peer of its own layer or a folder above.
set(GAME_LAYERS "core" "remote_config analytics device gameplay" "ads" "startup ui")
set(GAME_DIRS)
foreach(layer IN LISTS GAME_LAYERS)
  separate_arguments(peers UNIX_COMMAND "${layer}")
  list(APPEND GAME_DIRS ${peers})
endforeach()
set(failures "")

function(check_dir dir pattern what)
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${dir}/*.h ${SOURCE_DIR}/src/${dir}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^#include \"${pattern}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
      set(failures "${failures}\n  ${rel}: ${line} (${what})")
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(dir IN LISTS GAME_DIRS)
  check_dir(${dir} "(sim|gamesim|support|jni)/" "game code includes platform headers only")
endforeach()
# A folder's forbidden includes: its peers and every folder of the layers above it.
set(layers_from_top ${GAME_LAYERS})
list(REVERSE layers_from_top)
set(above)
foreach(layer IN LISTS layers_from_top)
  separate_arguments(peers UNIX_COMMAND "${layer}")
  foreach(dir IN LISTS peers)
    set(forbidden ${above} ${peers})
    list(REMOVE_ITEM forbidden ${dir})
    if(forbidden)
      string(REPLACE ";" "|" forbidden_regex "${forbidden}")
      check_dir(${dir} "(${forbidden_regex})/" "a game folder includes lower layers only")
    endif()
  endforeach()
  list(APPEND above ${peers})
endforeach()

check_dir(jni "(sim|gamesim|support)/" "the JNI back-end sits on platform only")
foreach(dir platform sim jni)
  foreach(game IN LISTS GAME_DIRS)
    check_dir(${dir} "${game}/" "${dir} must not depend on game code")
  endforeach()
endforeach()

# The simulator's statistics sit at the bottom of its rooms: they include their own headers only.
file(GLOB stats_files ${SOURCE_DIR}/tools/gamesim/stats/*.h ${SOURCE_DIR}/tools/gamesim/stats/*.cpp)
foreach(file IN LISTS stats_files)
  file(STRINGS ${file} lines REGEX "^#include \"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^#include \"gamesim/stats/")
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
      set(failures "${failures}\n  ${rel}: ${line} (the statistics include nothing else of the project)")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Layering broken:${failures}")
endif()
message(STATUS "Layering holds")
