# windows_text(<input> <output> <codec>): the text of <input> (UTF-8) as Windows editors and
# installers read it: CRLF line ends, in <codec> with its byte-order mark (utf-8-sig, utf-16).
# Needs BREVIKON_PYTHON, a Python 3 interpreter; at configure time and in CPack alike.
function(windows_text input output codec)
  execute_process(COMMAND ${BREVIKON_PYTHON} -c [[
import sys
text = open(sys.argv[1], encoding="utf-8", newline="").read()
text = text.replace("\r\n", "\n").replace("\n", "\r\n")
open(sys.argv[2], "wb").write(text.encode(sys.argv[3]))
]] ${input} ${output} ${codec} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
