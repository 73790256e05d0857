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
)
