# vz_claim_paths(<library> <paths...>): files or folders (relative to the current source folder)
# that the library holds. A later library's DIRS leave them out, so that a higher library can
# claim its units in a lower one's folder before the lower one is declared. A path is held by
# one library: one that another library already claimed stops the configuration, since the layer
# check and the README check map every path to the one library holding it.
# vz_release_paths(<paths...>) lifts claims for the DIRS of the libraries declared next (a
# folder inside a lower library's folder that a library of its own holds); who holds each path
# is kept.
function(vz_claim_paths library)
  foreach(path ${ARGN})
    get_filename_component(full ${path} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(MD5 key "${full}")
    get_property(holder GLOBAL PROPERTY VZ_PATH_HOLDER_${key})
    if(holder AND NOT holder STREQUAL library)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${full})
      message(FATAL_ERROR "${shown} is claimed by ${library}, but ${holder} holds it: a path belongs to one library")
    endif()
    set_property(GLOBAL PROPERTY VZ_PATH_HOLDER_${key} ${library})
    set_property(GLOBAL APPEND PROPERTY VZ_CLAIMED_PATHS ${full})
  endforeach()
endfunction()
function(vz_release_paths)
  get_property(claimed GLOBAL PROPERTY VZ_CLAIMED_PATHS)
  foreach(path ${ARGN})
    get_filename_component(full ${path} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(REMOVE_ITEM claimed ${full})
  endforeach()
  set_property(GLOBAL PROPERTY VZ_CLAIMED_PATHS "${claimed}")
endfunction()
