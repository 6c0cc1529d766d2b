# Writes the sample library into WORK and renders every browser frame of it headless; fails
# unless each PNG is there.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${TOOL} --make-sample ${WORK}/Presets RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "zv-browser --make-sample failed")
endif()
execute_process(COMMAND ${TOOL} --presets ${WORK}/Presets --shots ${WORK}/png RESULT_VARIABLE shot)
if(NOT shot EQUAL 0)
    message(FATAL_ERROR "zv-browser --shots failed")
endif()
foreach(name browser_browse browser_tags browser_tag_editor browser_dialog folder_column
             detail_column drag_ghost tag_cloud browser_dialog_frame)
    if(NOT EXISTS ${WORK}/png/${name}.png)
        message(FATAL_ERROR "missing ${name}.png")
    endif()
endforeach()
