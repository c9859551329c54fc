# Helpers shared by every folder's CMakeLists.txt.

# wf_own_cxx_runtime(TARGET): the program and its add-ons link the C++ runtime into
# themselves. As a library of its own it was bound before main, about 1.5 ms of every start;
# each add-on carries its own copy too, so the library is never loaded (loaded for the
# add-ons alone it made the resident set larger). What crosses between them needs no common
# runtime: plain values, strings and callables, allocated and freed through the same malloc,
# and no exception. Sanitizers want the library.
function(wf_own_cxx_runtime target)
	if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
		target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
	endif()
endfunction()

# wf_add_on(NAME SOURCES ... LIBS ...): one of the program's add-ons, which load_add_on
# (image.h) finds by its file name: a module whose symbols are hidden but for the entry it
# exports, built in the build's lib folder and installed in lib/wrenfold.
function(wf_add_on name)
	cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
	add_library(${name} MODULE ${ARG_SOURCES})
	target_link_libraries(${name} PRIVATE ${ARG_LIBS})
	set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
		LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
	# clang puts its sanitizer runtime into the executable only: the fuzz build's add-ons
	# leave those symbols for the program to supply.
	if(NOT WF_FUZZ)
		target_link_options(${name} PRIVATE -Wl,--no-undefined)
	endif()
	# Its copy of the C++ runtime stays its own too.
	wf_own_cxx_runtime(${name})
	target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
	install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/wrenfold)
endfunction()

# wf_library(NAME DIR [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [EXCLUDE subdir ...])
# A static library from every .cpp below DIR, except those below the EXCLUDE folders
# (programs of their own, such as build tools). A folder with no sources yet
# builds an interface library, so dependants link it unchanged later.
function(wf_library name dir)
	cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
	file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
	foreach(excluded ${ARG_EXCLUDE})
		list(FILTER sources EXCLUDE REGEX "^${dir}/${excluded}/")
	endforeach()
	if(sources)
		add_library(${name} STATIC ${sources})
		target_include_directories(${name} PUBLIC ${dir})
		target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
	else()
		add_library(${name} INTERFACE)
		target_include_directories(${name} INTERFACE ${dir})
		target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
	endif()
endfunction()

# wf_test(NAME LABEL SOURCES ... LIBS ... [ENV ...] [TIMEOUT s] [RESOURCE_LOCK name])
# One GoogleTest executable; each test case becomes a CTest test with LABEL. Tests that
# share a RESOURCE_LOCK never run at the same time (e.g. those that use the X display).
function(wf_test name label)
	cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;ENV" ${ARGN})
	add_executable(${name} ${ARG_SOURCES})
	target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
	if(NOT ARG_TIMEOUT)
		set(ARG_TIMEOUT 120)
	endif()
	set(extra)
	if(ARG_RESOURCE_LOCK)
		set(extra RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
	endif()
	gtest_discover_tests(${name}
		DISCOVERY_MODE PRE_TEST
		PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENV}" ${extra})
endfunction()

# wf_fuzzer(NAME SOURCES ... LIBS ...)
# A libFuzzer target (fuzz preset only): the sources define LLVMFuzzerTestOneInput.
function(wf_fuzzer name)
	cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
	add_executable(${name} ${ARG_SOURCES})
	target_link_libraries(${name} PRIVATE ${ARG_LIBS})
	target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
