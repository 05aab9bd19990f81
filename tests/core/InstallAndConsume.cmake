# Installs the library and its development files (two components) of the
# build in BUILD_DIR into a fresh prefix under WORK_DIR, checks what the installed library exports, then
# configures, builds and runs the program in CONSUMER_SOURCE against it.
# EXTRA_FLAGS (optional) go to the consumer's compiler and linker (the
# sanitizer build passes its flags, since its library needs their runtime).
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok\n${out}")
endfunction()

foreach(component TarnwickMSOffice TarnwickMSOffice-dev)
  run_step("install ${component}" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" --component ${component})
endforeach()

# The exported symbols: the host-facing classes are there, no internal class
# of the library is.
file(GLOB_RECURSE libraries "${prefix}/*/libTarnwickMSOffice.so")
list(GET libraries 0 library)
execute_process(COMMAND nm -D -C --defined-only "${library}" RESULT_VARIABLE result OUTPUT_VARIABLE symbols)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${library}")
endif()
foreach(expected "Vellora::startWizard(int)" "Vellora::getItem(int) const" "Item::getObject()"
                 "Metadata::numDisplay() const" "typeinfo for NumberedError")
  string(FIND "${symbols}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "The library does not export ${expected}.")
  endif()
endforeach()
string(REPLACE "\n" ";" lines "${symbols}")
set(internal Inet Prefetcher CurlMulti Transfer AnswerBody ContentDecoder WorkingFolder AtomicFile Prompt
             ConsolePrompt MessageBoxPrompt ScopedPrompt
             ConfigFileFormat ContentCollection CompoundKind CompoundKinds TextDecoding GeneralFunctions
             qvRegUtils ServerUrlList WizardCourse DefaultScreens VelloraSeams Screens QtScreens
             dialogWorking frmAbout ProgressText ItemInternals MetadataInternals)
foreach(line IN LISTS lines)
  # "<address> <kind> <name>": the name, without what the compiler puts in front.
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  string(REGEX REPLACE "^(typeinfo name for |typeinfo for |vtable for |VTT for |guard variable for |non-virtual thunk to )+" "" name "${name}")
  foreach(class IN LISTS internal)
    if(name MATCHES "^${class}(::|<| |$)")
      message(FATAL_ERROR "The library exports the internal ${class}: ${line}")
    endif()
  endforeach()
  if(name MATCHES "^(raiseError|raiseSubscriptOutOfRange|raiseOverflow|raiseObjectNotSet|toInt16|showError)\\(")
    message(FATAL_ERROR "The library exports an internal function: ${line}")
  endif()
endforeach()
message(STATUS "exported symbols: ok")

set(flags)
if(EXTRA_FLAGS)
  set(flags "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
endif()
run_step("configure consumer" ${CMAKE_COMMAND} -S "${CONSUMER_SOURCE}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
         "-DCMAKE_PREFIX_PATH=${prefix}" ${flags})
run_step("build consumer" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run_step("run consumer" "${WORK_DIR}/build/consumer")
