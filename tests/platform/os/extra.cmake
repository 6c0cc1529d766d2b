# Every store of a shared file, tested from the one list the code keeps (SharedFileKind::all()):
# the program holds every static library of the product whole, so each kind defined anywhere
# in it is on the list, and a store added later is tested without a line here.
function(zv_product_libraries dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        if(NOT sub MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
            zv_product_libraries(${sub} more)
            list(APPEND found ${more})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

zv_product_libraries(${PROJECT_SOURCE_DIR} product_libraries)
# Held whole, the programs' libraries need the name a window program's declaration defines
# (zv_add_window_program); this program shows no window, so it names itself here.
set(stores_program_name ${CMAKE_CURRENT_BINARY_DIR}/zv_tests_shared_file_stores_name.cpp)
file(CONFIGURE OUTPUT ${stores_program_name} CONTENT
     "#include \"platform/gui/window/window_program.h\"\n\nconst char kit::WindowProgram::kName[] = \"zv_tests_shared_file_stores\";\n")
add_executable(zv_tests_shared_file_stores
               ${CMAKE_CURRENT_LIST_DIR}/stores/SharedFileStoresTest.cpp
               ${CMAKE_CURRENT_LIST_DIR}/stores/StoreProbes.cpp ${stores_program_name})
set(whole_archives)
foreach(library IN LISTS product_libraries)
    list(APPEND whole_archives "$<TARGET_FILE:${library}>")
endforeach()
target_link_libraries(zv_tests_shared_file_stores PRIVATE -Wl,--whole-archive ${whole_archives}
                      -Wl,--no-whole-archive ${product_libraries} zv_test_support
                      GTest::gtest_main)
zv_discover_tests(zv_tests_shared_file_stores PROPERTIES TIMEOUT 300)
