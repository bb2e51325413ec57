# Compiler warnings for the targets this project defines. They are set on
# each target rather than globally, so that they reach only our own code and
# not the code of imported libraries. STRIKEL_WERROR turns every warning into
# an error; the builds that CI runs set it.
option(STRIKEL_WERROR "Treat compiler warnings as errors" OFF)

set(STRIKEL_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow
  "$<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor;-Woverloaded-virtual>")

# Adds the warning flags to every compiled target defined in `dir` and the
# directories below it.
function(strikel_apply_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE ${STRIKEL_WARNING_FLAGS})
      if(STRIKEL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    strikel_apply_warnings(${subdir})
  endforeach()
endfunction()
