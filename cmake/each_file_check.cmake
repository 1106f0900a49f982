# Writes a Ninja file that compiles every source and every header of the tree on its own,
# syntax only, with the flags a build folder's compile database gives. A build with
# precompiled headers or unity batches joins files, and a missing include in one of them
# goes unseen there; compiled alone, each file must include what it uses and name what it
# uses.
#   cmake -D DATABASE=<build>/compile_commands.json -D SOURCE_DIR=<tree> -D OUTPUT=<file.ninja>
#         -D MOC=<Qt's moc> [-D CHANGED=<file>] -P each_file_check.cmake
#   ninja -f <file.ninja> -k 0
# With CHANGED (a file naming the tree's changed files, one to a line, from its top) only
# the files that changed, or that include one that changed however deeply, are compiled:
# the others compile alone as they did when the whole tree last passed.
# A header is compiled as a unit that includes only it, with the flags of a source that
# includes it (directly, or through other headers; failing that, of a source in its folder
# or the nearest folder above), unless its own source includes it first and so compiles it
# alone already. Warnings are errors, as in every build of ours. The precompiled header's own
# folder is left out: it is compiled in every build that uses it. A source that includes
# its own moc output ("name.moc") gets it from moc first; nothing else is generated, so
# the check needs no build of the tree.
cmake_minimum_required(VERSION 3.25)

foreach(required DATABASE SOURCE_DIR OUTPUT MOC)
  if(NOT ${required})
    message(FATAL_ERROR "each_file_check.cmake needs -D ${required}=...")
  endif()
endforeach()

# CMake writes its compile database one key to a line; reading it line by line is much
# quicker than a JSON query per entry. A JSON string's escapes are undone.
string(ASCII 1 held_backslash)
function(json_text raw out_variable)
  string(REPLACE "\\\\" "${held_backslash}" raw "${raw}")
  string(REPLACE "\\\"" "\"" raw "${raw}")
  string(REPLACE "${held_backslash}" "\\" raw "${raw}")
  set(${out_variable} "${raw}" PARENT_SCOPE)
endfunction()
file(STRINGS "${DATABASE}" database_lines REGEX "^  \"(directory|command|file)\": \"")

# The compiler's words less its output, its input and its code generation: what checks
# the text of one file.
function(syntax_only_command command_text out_variable)
  separate_arguments(words UNIX_COMMAND "${command_text}")
  set(kept)
  set(skip_next FALSE)
  foreach(word IN LISTS words)
    if(skip_next)
      set(skip_next FALSE)
    elseif(word STREQUAL "-o" OR word STREQUAL "-c" OR word STREQUAL "-MF" OR word STREQUAL "-MT"
           OR word STREQUAL "-MQ")
      set(skip_next TRUE)
    elseif(word MATCHES "^-(O[0-9sgz]?|g[0-9]?|MD|MMD)$")
    else()
      string(REPLACE "$" "$$" word "${word}")
      if(word MATCHES "[ \"'()]")
        string(REPLACE "'" "'\\''" word "${word}")
        set(word "'${word}'")
      endif()
      list(APPEND kept "${word}")
    endif()
  endforeach()
  list(JOIN kept " " joined)
  set(${out_variable} "${joined}" PARENT_SCOPE)
endfunction()

# The tree's path of a quoted include: beside the including file when it is there (as
# the compiler looks first), else as written, from the top of the tree.
function(tree_path including_folder include out_variable)
  if(NOT including_folder STREQUAL "" AND EXISTS "${SOURCE_DIR}/${including_folder}/${include}")
    set(${out_variable} "${including_folder}/${include}" PARENT_SCOPE)
  else()
    set(${out_variable} "${include}" PARENT_SCOPE)
  endif()
endfunction()

# The tree's headers that a file includes, as includes_of_<its tree path>.
macro(read_includes including including_folder)
  set(including_name "${including}")
  cmake_path(RELATIVE_PATH including_name BASE_DIRECTORY "${SOURCE_DIR}")
  if(NOT DEFINED includes_of_${including_name})
    file(STRINGS "${including}" quoted REGEX "^#include \"[^\"]+\\.h\"")
    set(includes_of_${including_name} "")
    foreach(include IN LISTS quoted)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" include "${include}")
      tree_path("${including_folder}" "${include}" include)
      list(APPEND includes_of_${including_name} "${include}")
    endforeach()
  endif()
endmacro()

# Gives each header that a file includes the flags (and folder) given, unless it has some.
macro(lend_flags_to_includes including including_folder lent_flags lent_directory)
  read_includes("${including}" "${including_folder}")
  foreach(include IN LISTS includes_of_${including_name})
    if(NOT DEFINED flags_for_${include})
      set(flags_for_${include} "${lent_flags}")
      set(directory_for_${include} "${lent_directory}")
    endif()
  endforeach()
endmacro()

execute_process(COMMAND git -C "${SOURCE_DIR}" ls-files --cached --others --exclude-standard -- "*.h"
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git could not list the headers of ${SOURCE_DIR}")
endif()
string(REPLACE "\n" ";" headers "${headers}")
list(REMOVE_ITEM headers "")

# Which files to compile: all, or those that changed or include one that changed.
set(check_all TRUE)
if(DEFINED CHANGED)
  set(check_all FALSE)
  file(STRINGS "${CHANGED}" changed_files)
  foreach(changed IN LISTS changed_files)
    set(changed_${changed} TRUE)
  endforeach()
  # A header is touched when it changed or includes a touched one: spread until nothing
  # more is.
  set(spreading TRUE)
  while(spreading)
    set(spreading FALSE)
    foreach(header IN LISTS headers)
      if(changed_${header} OR NOT EXISTS "${SOURCE_DIR}/${header}")
        continue()
      endif()
      cmake_path(GET header PARENT_PATH header_folder)
      read_includes("${SOURCE_DIR}/${header}" "${header_folder}")
      foreach(include IN LISTS includes_of_${header})
        if(changed_${include})
          set(changed_${header} TRUE)
          set(spreading TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
endif()
function(is_selected tree_file out_variable)
  set(selected ${check_all})
  if(changed_${tree_file})
    set(selected TRUE)
  endif()
  foreach(include IN LISTS includes_of_${tree_file})
    if(changed_${include})
      set(selected TRUE)
    endif()
  endforeach()
  set(${out_variable} ${selected} PARENT_SCOPE)
endfunction()

cmake_path(GET OUTPUT PARENT_PATH stamp_folder)
set(stamp_folder "${stamp_folder}/each")
set(edges "")
set(stamps "")
set(index 0)
set(directory "")
set(command "")
foreach(line IN LISTS database_lines)
  string(REGEX MATCH "^  \"([a-z]+)\": \"(.*)\",?$" matched "${line}")
  json_text("${CMAKE_MATCH_2}" value)
  if(CMAKE_MATCH_1 STREQUAL "directory")
    set(directory "${value}")
    set(command "")
    continue()
  elseif(CMAKE_MATCH_1 STREQUAL "command")
    set(command "${value}")
    continue()
  endif()
  set(file "${value}")
  if(command STREQUAL "" OR directory STREQUAL "")
    message(FATAL_ERROR "${DATABASE} is not laid out as CMake writes it: no directory or command before ${file}")
  endif()
  cmake_path(IS_PREFIX SOURCE_DIR "${file}" NORMALIZE in_tree)
  cmake_path(IS_PREFIX directory "${file}" NORMALIZE in_build)
  if(NOT in_tree OR in_build OR NOT file MATCHES "\\.(cpp|cc|cxx)$")
    continue()
  endif()
  syntax_only_command("${command}" flags)
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE relative)
  cmake_path(GET relative PARENT_PATH folder)
  if(NOT DEFINED flags_of_${folder})
    set(flags_of_${folder} "${flags}")
    set(directory_of_${folder} "${directory}")
  endif()
  # The headers it includes are compiled with the flags of a source that uses them.
  lend_flags_to_includes("${file}" "${folder}" "${flags}" "${directory}")
  is_selected("${relative}" selected)
  if(NOT selected)
    continue()
  endif()
  math(EXPR index "${index} + 1")
  file(STRINGS "${file}" moc_include REGEX "^#include \"[^\"/]+\\.moc\"" LIMIT_COUNT 1)
  set(generated "")
  if(moc_include)
    string(REGEX REPLACE "^#include \"([^\"]+)\"" "\\1" moc_name "${moc_include}")
    set(moc_folder "${stamp_folder}/moc/${index}")
    string(APPEND edges "build ${moc_folder}/${moc_name}: moc ${file}\n")
    set(generated " | ${moc_folder}/${moc_name}")
    string(APPEND flags " -I${moc_folder}")
  endif()
  string(APPEND edges "build ${stamp_folder}/${index}.ok: alone ${file}${generated}\n  dir = ${directory}\n  flags = ${flags}\n  what = ${relative}\n")
  list(APPEND stamps "${stamp_folder}/${index}.ok")
endforeach()

# A header that only other headers include takes the flags of one that includes it.
foreach(round RANGE 8)
  foreach(header IN LISTS headers)
    if(NOT DEFINED flags_for_${header} OR NOT EXISTS "${SOURCE_DIR}/${header}")
      continue()
    endif()
    cmake_path(GET header PARENT_PATH header_folder)
    lend_flags_to_includes("${SOURCE_DIR}/${header}" "${header_folder}" "${flags_for_${header}}"
      "${directory_for_${header}}")
  endforeach()
endforeach()
foreach(header IN LISTS headers)
  if(header MATCHES "^cmake/" OR NOT EXISTS "${SOURCE_DIR}/${header}")
    continue()
  endif()
  is_selected("${header}" selected)
  if(NOT selected)
    continue()
  endif()
  # A header that its own source includes first is already compiled alone there.
  string(REGEX REPLACE "\\.h$" ".cpp" own_source "${header}")
  if(EXISTS "${SOURCE_DIR}/${own_source}")
    file(STRINGS "${SOURCE_DIR}/${own_source}" first_include REGEX "^#include " LIMIT_COUNT 1)
    if(first_include STREQUAL "#include \"${header}\"")
      continue()
    endif()
  endif()
  if(DEFINED flags_for_${header})
    set(flags "${flags_for_${header}}")
    set(directory "${directory_for_${header}}")
  else()
    # Included by nothing that is compiled here: a source's flags of its folder or above.
    cmake_path(GET header PARENT_PATH folder)
    while(NOT DEFINED flags_of_${folder} AND NOT folder STREQUAL "")
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
    if(NOT DEFINED flags_of_${folder})
      message(FATAL_ERROR "No source in or above the folder of ${header} gives flags to compile it with")
    endif()
    set(flags "${flags_of_${folder}}")
    set(directory "${directory_of_${folder}}")
  endif()
  math(EXPR index "${index} + 1")
  string(APPEND edges "build ${stamp_folder}/${index}.ok: header ${SOURCE_DIR}/${header}\n  dir = ${directory}\n  flags = ${flags}\n  what = ${header}\n  header = ${header}\n")
  list(APPEND stamps "${stamp_folder}/${index}.ok")
endforeach()

list(JOIN stamps " " all_stamps)
file(WRITE "${OUTPUT}" "\
# Written by each_file_check.cmake: every source and header compiled on its own.
rule alone
  command = cd $dir && $flags -Werror -fsyntax-only $in && touch $out
  description = alone: $what
rule moc
  command = ${MOC} $in -o $out
  description = moc: $in
rule header
  command = cd $dir && printf '#include \"%s\"\\n' '$header' | $flags -Werror -x c++ -fsyntax-only - && touch $out
  description = alone: $what
${edges}
build all: phony ${all_stamps}
default all
")
if(check_all)
  message(STATUS "each_file_check: ${index} files to compile alone")
else()
  message(STATUS "each_file_check: ${index} files to compile alone, those changed or including one changed")
endif()
