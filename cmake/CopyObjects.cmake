# Copies the object files named in LIST (one path a line) to DESTINATION,
# naming each after its source unit: .../kicknrun_c.cpp.o becomes
# DESTINATION/kicknrun_c.o.
file(STRINGS "${LIST}" objects)
file(MAKE_DIRECTORY "${DESTINATION}")
foreach(object IN LISTS objects)
  get_filename_component(name "${object}" NAME)
  string(REGEX REPLACE "\\.(cpp|cc|cxx)\\.o$" ".o" name "${name}")
  file(COPY_FILE "${object}" "${DESTINATION}/${name}" ONLY_IF_DIFFERENT)
endforeach()
