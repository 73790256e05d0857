# The assets compiled into Thrum, one file a line, relative to this folder.
# Each is found in BinaryData under its file name with blanks and full stops
# turned into underscores ("Toy Mic.wav" is BinaryData::Toy_Mic_wav).
set(THRUM_RESOURCE_FILES
  # Editor icons. Those the editor recolours (power, info, swap, x, cog) are
  # drawn in pure black; the others are white. The PNGs are rendered from
  # icons/sources with tools/render_icon.
  icons/PowerButton.svg
  icons/info.svg
  icons/swap.svg
  icons/undo-solid.png
  icons/redo-solid.png
  icons/LeftArrow.svg
  icons/RightArrow.svg
  icons/x-solid.svg
  icons/cog-solid.svg
  icons/magnifying-glass-minus-solid.svg
  icons/magnifying-glass-plus-solid.svg
  schematics/hot_cake_schematic.svg
  schematics/king_of_tone_schematic.svg
  schematics/mxr_distortion_schematic.svg
  schematics/proco_rat_schematic.svg
  schematics/tube_screamer_drive_schematic.svg
  schematics/tube_screamer_tone_schematic.svg
  schematics/zen_drive_schematic.svg
)
