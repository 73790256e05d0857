# The assets compiled into Thrum, one file a line, relative to this folder.
# Each is found in BinaryData under its file name with blanks and full stops
# turned into underscores ("Toy Mic.wav" is BinaryData::Toy_Mic_wav).
set(THRUM_RESOURCE_FILES
)
