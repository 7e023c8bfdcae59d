# The build's two default origins pair: cmake -P speech_defaults_check.cmake <source dir>
include(${SOURCE}/cmake/SpeechDefaults.cmake)

function(expect server stt origin fails)
  pm_default_stt("${server}" "${stt}" got error)
  if(NOT got STREQUAL origin OR (fails AND error STREQUAL "") OR (NOT fails AND NOT error STREQUAL ""))
    message(SEND_ERROR "server '${server}', stt '${stt}': got '${got}' (error '${error}'), expected '${origin}'")
  endif()
endfunction()

# A stand-in server pairs with its socket on the next port, on the same host.
expect("http://127.0.0.1:8700" "" "ws://127.0.0.1:8701" FALSE)
expect("http://127.0.0.1:9000/" "" "ws://127.0.0.1:9001" FALSE)
expect("http://localhost:8700" "" "ws://localhost:8701" FALSE)
expect("http://[::1]:8700" "" "ws://[::1]:8701" FALSE)
# A named service is kept, whatever the server.
expect("http://127.0.0.1:8700" "ws://127.0.0.1:9999" "ws://127.0.0.1:9999" FALSE)
expect("https://learn.example.org" "wss://stt.example.org" "wss://stt.example.org" FALSE)
# Any other server without its service is a build that could never speak.
expect("https://learn.example.org" "" "" TRUE)
expect("http://192.168.1.4:8700" "" "" TRUE)
expect("http://127.0.0.1" "" "" TRUE)

# Only the old unpaired default beside a stand-in is paired anew.
pm_stt_unpaired("http://127.0.0.1:8700" "wss://api.elevenlabs.io" old)
pm_stt_unpaired("https://learn.example.org" "wss://api.elevenlabs.io" remote)
pm_stt_unpaired("http://127.0.0.1:8700" "ws://127.0.0.1:9999" chosen)
if(NOT old OR remote OR chosen)
  message(SEND_ERROR "unpaired: stand-in ${old}, remote server ${remote}, chosen socket ${chosen}")
endif()
