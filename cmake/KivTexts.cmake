# The Japanese texts of a subsystem are written once, in UTF-8, in a texts
# file beside its sources; the kivtexts tool converts them to Shift-JIS at
# build time into a header under <build>/generated/, on the target's include
# path. Editing the texts file regenerates the header, and a text without a
# Shift-JIS form fails the build naming it.
#   kiv_texts(kiv_engine engine/texts/EngineTexts.txt)
#   -> #include "engine/texts/EngineTexts.h"
# The path is relative to the calling CMakeLists.txt's folder.
function(kiv_texts target texts_file)
  string(REGEX REPLACE "\\.[^./]*$" ".h" header ${texts_file})
  set(input ${CMAKE_CURRENT_SOURCE_DIR}/${texts_file})
  set(output ${CMAKE_BINARY_DIR}/generated/${header})
  add_custom_command(OUTPUT ${output}
    COMMAND kivtexts ${input} ${output}
    DEPENDS kivtexts ${input}
    COMMENT "Converting ${texts_file} to Shift-JIS"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()
