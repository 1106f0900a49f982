# Writes the install script description OUTPUT from SCRIPT with the sizes of its
# components filled in from the files of the installer package in FOLDER:
#   "component: Programs|0"           -> every file of the package
#   "component: Hyperlink controls|0" -> stays 0
# so the wizard's features dialog shows what the installation really takes: the package
# installs every file whatever the choice, and the hyperlink controls' choice only
# decides whether their library is registered.
#   cmake -DSCRIPT=<setup.txt> -DFOLDER=<package files> -DOUTPUT=<file> -P component_sizes.cmake
function(sum_sizes out)
  set(total 0)
  foreach(name IN LISTS ARGN)
    file(SIZE "${FOLDER}/${name}" size)
    math(EXPR total "${total} + ${size}")
  endforeach()
  set(${out} ${total} PARENT_SCOPE)
endfunction()

sum_sizes(programs TarnQ750 Quillon "tarn load.html" Default.tarn Confirm.ini libCELTA10.so)
file(READ "${SCRIPT}" text)
string(REPLACE "component: Programs|0" "component: Programs|${programs}" text "${text}")
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
