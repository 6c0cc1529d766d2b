# The layers' boundaries: an include that points upward must not compile. Each case compiles a
# one-line source holding one include, with the include path and definitions the layer's library
# gives its own sources. A refused case passes only when the compiler cannot find that header, so
# it cannot pass through some other error; the allowed cases show the same command compiles a
# downward include.
set(zv_probe_dir ${CMAKE_CURRENT_BINARY_DIR}/layer-includes)

# zv_include_case(<layer library> <ALLOWED|REFUSED> <header>...)
function(zv_include_case layer expect)
    set(includes "$<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>")
    set(definitions "$<TARGET_PROPERTY:${layer},COMPILE_DEFINITIONS>")
    foreach(header IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "${layer}_${header}" id)
        set(source ${zv_probe_dir}/${id}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
        string(TOLOWER "${expect}" verdict)
        set(name "layers_${layer}_${verdict}_${header}")
        add_test(NAME ${name}
                 COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
                         "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                         "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>" ${source}
                 COMMAND_EXPAND_LISTS)
        if(expect STREQUAL "REFUSED")
            string(REPLACE "." "\\." pattern "${header}: No such file or directory")
            set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}")
        endif()
    endforeach()
endfunction()

set(zv_page panels/SynthPanel.h)
set(zv_shell editor/ZorvalinthEditor.h)
set(zv_plugin_object plugin/ZorvalinthPlugin.h)

# The controls see neither the pages nor the shell; the pages do not see the shell.
zv_include_case(zv_controls REFUSED ${zv_page} ${zv_shell})
zv_include_case(zv_controls ALLOWED controls/Panel.h)
zv_include_case(zv_panels REFUSED ${zv_shell})
zv_include_case(zv_panels ALLOWED controls/Panel.h)
zv_include_case(zv_editor ALLOWED panels/KeyboardModule.h)
zv_include_case(zv_plugin ALLOWED editor/TopBar.h)

# The model and genetics read the DSP library's vocabulary, never the engine.
zv_include_case(zv_model ALLOWED platform/ovsp/ovsp_grindel_vocabulary.h)
zv_include_case(zv_model REFUSED engine/EffectChain.h)
zv_include_case(zv_genetics REFUSED engine/EffectChain.h)

# No product layer sees the plug-in object that holds them.
foreach(layer zv_model zv_engine zv_presets zv_genetics zv_controls zv_panels zv_editor)
    zv_include_case(${layer} REFUSED ${zv_plugin_object})
endforeach()
