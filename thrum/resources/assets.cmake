# The assets compiled into Thrum, one file a line, relative to this folder.
# Each is found in BinaryData under its file name with blanks and full stops
# turned into underscores ("Toy Mic.wav" is BinaryData::Toy_Mic_wav).
set(THRUM_RESOURCE_FILES
  schematics/hot_cake_schematic.svg
  schematics/king_of_tone_schematic.svg
  schematics/mxr_distortion_schematic.svg
  schematics/proco_rat_schematic.svg
  schematics/tube_screamer_drive_schematic.svg
  schematics/tube_screamer_tone_schematic.svg
  schematics/zen_drive_schematic.svg
)
