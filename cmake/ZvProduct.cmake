# The product code of the plug-in, one static library per layer. Each links only the layers
# below it and sees only their folders (zv_expose), so an include that points upward fails to
# compile:
#   zv_plugin    plugin/: the plug-in object and the entry
#   zv_editor    editor/: the editor's shell (the window's root, the top bar, the settings and
#                about pages, the popups), on the pages and the controls
#   zv_panels    panels/: the pages and their modules, on the controls, genetics and the DSP
#                library (the distortion block names its knobs as the processor does)
#   zv_controls  controls/: the controls, theme, fonts and help texts every page uses, on the
#                model, the presets and the GUI kit
#   zv_genetics  genetics/, on the model (and through it the DSP library's vocabulary) and the
#                presets
#   zv_engine    engine/, on the model and the DSP library
#   zv_presets   presets/, on the model and the GUI kit
#   zv_model     core/: the parameter model, the exchanges between the audio thread and the UI,
#                and the vocabulary shared with the engine, on the platform layers and the DSP
#                library (whose headers declare what each effect is: its types, names, knobs)
#   platform     zv_clap, zv_os, zv_tuning, zv_mts, zv_kit, zv_command_line; zv_ovsp
set(zv_platform_deps Threads::Threads ${CMAKE_DL_LIBS})
foreach(layer zv_clap zv_os zv_tuning zv_mts)
    if(TARGET ${layer})
        list(APPEND zv_platform_deps ${layer})
    endif()
endforeach()

zv_add_library(zv_model DIRS core DEPS ${zv_platform_deps} zv_ovsp)
zv_add_library(zv_engine DIRS engine DEPS zv_model zv_ovsp)
zv_add_library(zv_presets DIRS presets DEPS zv_model zv_kit)
zv_add_library(zv_genetics DIRS genetics DEPS zv_model zv_presets)
zv_add_library(zv_controls DIRS controls DEPS zv_model zv_presets zv_kit)
zv_add_library(zv_panels DIRS panels DEPS zv_controls zv_genetics zv_ovsp)
zv_add_library(zv_editor DIRS editor DEPS zv_panels zv_controls zv_presets zv_images)
zv_add_library(zv_plugin DIRS plugin DEPS zv_engine zv_presets zv_editor)

# A namespace-wide using-directive would reach every source batched after its file and could
# silently pick another overload or namesake there: such files compile alone.
set_source_files_properties(${PROJECT_SOURCE_DIR}/controls/HelpTexts.cpp
                            ${PROJECT_SOURCE_DIR}/panels/MeshtideBlock.cpp
                            ${PROJECT_SOURCE_DIR}/panels/SwirlaneBlock.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# Breeding must give the same children from the same seeds on every x86-64 machine and compiler:
# no fused multiply-add contraction in its arithmetic.
if(TARGET zv_genetics)
    get_target_property(zv_genetics_type zv_genetics TYPE)
    if(zv_genetics_type STREQUAL "STATIC_LIBRARY")
        target_compile_options(zv_genetics PRIVATE -ffp-contract=off)
    endif()
endif()
