# The product code of the plug-in (subsystems 1 to 6) as one static library, shared by the
# plug-in module, the tools, the tests and the benchmarks.
set(zv_product_deps zv_ovsp Threads::Threads ${CMAKE_DL_LIBS})
foreach(layer zv_clap zv_os zv_tuning zv_mts zv_kit)
    if(TARGET ${layer})
        list(APPEND zv_product_deps ${layer})
    endif()
endforeach()
zv_add_library(zv_product DIRS core engine presets editor panels genetics EXCLUDE engine/ovsp
               DEPS ${zv_product_deps})

# Breeding must give the same children from the same seeds on every x86-64 machine and compiler:
# no fused multiply-add contraction in its arithmetic.
file(GLOB_RECURSE zv_genetics_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/genetics/*.cpp)
set_source_files_properties(${zv_genetics_sources} PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
