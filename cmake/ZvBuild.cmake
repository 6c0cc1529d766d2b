# Project-wide compile settings and small helpers shared by every folder.

add_compile_options(-Wall -Wextra)
# A switch over an enumeration without a default names every value: a kind added to an effect's
# vocabulary (platform/ovsp/ovsp_*_vocabulary.h) then fails to build where it is not handled.
add_compile_options(-Werror=switch)
# In a unity batch every source counts as an included file, for which GCC warns that a test
# fixture in an anonymous namespace is a base of the test's class: true of any plain build too.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

if(ZV_SANITIZE)
    # float-cast-overflow is not part of "undefined" in GCC; audio code converts floats to
    # indices everywhere, so it is checked too.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined,float-cast-overflow)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# zv_expose(<target> <PUBLIC|INTERFACE> <dir>... [EXCLUDE <dir>...]): puts the given source
# folders, and nothing else, on the include path of <target> and of whatever links it. Each
# target sees the tree through its own folder of links under the build folder, so an include of
# a folder the target does not link (a layer above it) is a compile error, not a silent
# dependency. Folders given in EXCLUDE (sub-folders of the given ones) stay hidden.
function(zv_expose target scope)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    set(view ${CMAKE_BINARY_DIR}/zv_include/${target})
    file(REMOVE_RECURSE ${view})
    foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
        _zv_link_folder(${dir} ${view} "${ARG_EXCLUDE}")
    endforeach()
    target_include_directories(${target} ${scope} ${view})
endfunction()

# Links <dir> into <view> as one link, or entry by entry where an excluded folder lies inside it.
function(_zv_link_folder dir view excludes)
    set(split FALSE)
    foreach(ex IN LISTS excludes)
        string(FIND "${ex}" "${dir}/" at)
        if(at EQUAL 0)
            set(split TRUE)
        endif()
    endforeach()
    get_filename_component(parent ${view}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT split)
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${view}/${dir} SYMBOLIC)
        return()
    endif()
    file(MAKE_DIRECTORY ${view}/${dir})
    # New entries re-run the configuration, so a new header is seen at once.
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/${dir}
         ${PROJECT_SOURCE_DIR}/${dir}/*)
    foreach(entry IN LISTS entries)
        if(NOT "${dir}/${entry}" IN_LIST excludes)
            _zv_link_folder(${dir}/${entry} ${view} "${excludes}")
        endif()
    endforeach()
endfunction()

# zv_add_library(<name> DIRS <dir>... [EXCLUDE <dir>...] [DEPS <target>...]): a static library
# of every .cpp below the given folders (sub-folders included, but for the excluded ones), which
# sees and shows only those folders (zv_expose) and the ones of the libraries it links.
# Folders without sources give an interface library, so dependants link either way.
function(zv_add_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp
             ${PROJECT_SOURCE_DIR}/${dir}/*.c)
        list(APPEND sources ${found})
    endforeach()
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${ex}/")
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        zv_expose(${name} PUBLIC ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        zv_expose(${name} INTERFACE ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# zv_add_window_program(<name> <source>... [SHOWN_WITH <arg>...]): a program that shows windows,
# which it opens through a kit::WindowProgram. It defines the program's WindowProgram::kName
# (a program that runs one without this declaration does not link) and lists the program in the
# global property ZV_WINDOW_PROGRAMS, for the tests of how a window's run ends; they start it with
# the SHOWN_WITH arguments (a relative path there is one in the test's own folder).
function(zv_add_window_program name)
    cmake_parse_arguments(ARG "" "" "SHOWN_WITH" ${ARGN})
    set(named ${CMAKE_CURRENT_BINARY_DIR}/${name}_program_name.cpp)
    file(CONFIGURE OUTPUT ${named} @ONLY CONTENT
         "#include \"platform/gui/window/window_program.h\"\n\nconst char kit::WindowProgram::kName[] = \"@name@\";\n")
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS} ${named})
    target_link_libraries(${name} PRIVATE zv_kit_window)
    set_target_properties(${name} PROPERTIES ZV_SHOWN_WITH "${ARG_SHOWN_WITH}")
    set_property(GLOBAL APPEND PROPERTY ZV_WINDOW_PROGRAMS ${name})
endfunction()

# Adds every direct sub-folder of the current folder that has its own CMakeLists.txt, so a new
# layer or tool plugs in without editing its parent.
function(zv_add_child_folders)
    file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list IN LISTS lists)
        get_filename_component(dir ${list} DIRECTORY)
        add_subdirectory(${dir})
    endforeach()
endfunction()
