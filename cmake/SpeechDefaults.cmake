# The speech-to-text origin a build defaults to, from its server default and the
# PARLEMONTIER_STT option: a stand-in server (plain http on this computer) has its socket on
# the next port, so an empty option pairs with it; any other server needs the option set.
#   pm_default_stt(<server> <stt option> <out origin> <out error>)
# sets <out origin> (empty on error) and <out error> (empty when fine).
function(pm_default_stt server stt out error)
  set(${out} "" PARENT_SCOPE)
  set(${error} "" PARENT_SCOPE)
  if(NOT stt STREQUAL "")
    set(${out} "${stt}" PARENT_SCOPE)
  elseif(server MATCHES "^http://(127\\.[0-9.]+|localhost|\\[::1\\]):([0-9]+)/?$")
    math(EXPR next "${CMAKE_MATCH_2} + 1")
    set(${out} "ws://${CMAKE_MATCH_1}:${next}" PARENT_SCOPE)
  else()
    set(${error} "PARLEMONTIER_SERVER is ${server}, not the stand-in: set PARLEMONTIER_STT to its speech-to-text service too (a wss:// origin)" PARENT_SCOPE)
  endif()
endfunction()

# True when server is a stand-in on this computer and stt the remote service a build folder
# held as its default before the two were paired: that pair never spoke, and is paired anew.
function(pm_stt_unpaired server stt out)
  set(${out} FALSE PARENT_SCOPE)
  if(stt STREQUAL "wss://api.elevenlabs.io" AND server MATCHES "^http://(127\\.[0-9.]+|localhost|\\[::1\\]):([0-9]+)/?$")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()
