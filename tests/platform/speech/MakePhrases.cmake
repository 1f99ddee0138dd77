# Speaks PHRASES (a ;-list) into OUTPUT_DIR/phrases.wav: 16 kHz mono 16-bit, each phrase between
# 1.2 s pauses. Also writes phrases.txt (one a line) and phrases.jsgf (a grammar of exactly them).
#
# The pauses hold faint noise, as a room does: stretches of exact zeros are no sound a microphone
# makes, and they throw off the decoder's feature normalisation. -R seeds sox's noise and dither the
# same way every time, so every build hears the same file.
set(silence "${OUTPUT_DIR}/silence.wav")
execute_process(COMMAND "${SOX}" -R -n -r 22050 -c 1 -b 16 "${silence}" synth 1.2 whitenoise vol 0.003
                COMMAND_ERROR_IS_FATAL ANY)
set(parts "${silence}")
set(alternatives "")
set(lines "")
set(index 0)
foreach(phrase IN LISTS PHRASES)
    set(spoken "${OUTPUT_DIR}/phrase${index}.wav")
    execute_process(COMMAND "${ESPEAK}" -v en-us -s 140 -w "${spoken}" "${phrase}" COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND parts "${spoken}" "${silence}")
    if(alternatives)
        string(APPEND alternatives " | ")
    endif()
    string(APPEND alternatives "${phrase}")
    string(APPEND lines "${phrase}\n")
    math(EXPR index "${index} + 1")
endforeach()
execute_process(COMMAND "${SOX}" -R ${parts} -r 16000 -c 1 -b 16 "${OUTPUT_DIR}/phrases.wav" COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${OUTPUT_DIR}/phrases.txt" "${lines}")
file(WRITE "${OUTPUT_DIR}/phrases.jsgf" "#JSGF V1.0;\ngrammar phrases;\npublic <phrase> = ${alternatives};\n")
