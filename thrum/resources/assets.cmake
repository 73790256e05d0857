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
  # The optical processors' knob pointer, recoloured from its black.
  icons/arrow-up-solid.svg
  # The netlist viewer's circuit drawings, written by tools/schematics
  # (scripts/assets/schematics-and-images.sh).
  schematics/bass_cleaner_schematic.svg
  schematics/bassman_tone_schematic.svg
  schematics/baxandall_eq_schematic.svg
  schematics/centaur_schematic.svg
  schematics/cry_baby_schematic.svg
  schematics/expandora_schematic.svg
  schematics/hot_cake_schematic.svg
  schematics/king_of_tone_schematic.svg
  schematics/muff_tone_schematic.svg
  schematics/mxr_distortion_schematic.svg
  schematics/phase90_schematic.svg
  schematics/proco_rat_schematic.svg
  schematics/treble_booster_schematic.svg
  schematics/tube_screamer_drive_schematic.svg
  schematics/tube_screamer_tone_schematic.svg
  schematics/zen_drive_schematic.svg
  # The optical processors' editor background, written by tools/textures.
  images/blue-brick-wall-texture.jpeg
)

# Impulse responses: the cabinets of "Amp IRs" and the responses of "LoFi IRs",
# named after their choices ("Cassette Speaker.wav" is
# BinaryData::Cassette_Speaker_wav). Designed by tools/impulse_responses;
# scripts/assets/impulse-responses.sh makes them again.
list(APPEND THRUM_RESOURCE_FILES
  impulse_responses/Fender.wav
  impulse_responses/Marshall.wav
  impulse_responses/Bogner.wav
  impulse_responses/Bass.wav
  "impulse_responses/Casio 1.wav"
  "impulse_responses/Casio 2.wav"
  "impulse_responses/Cassette Speaker.wav"
  "impulse_responses/Toy Circuits.wav"
  "impulse_responses/Toy Mic.wav"
  "impulse_responses/Toy Speaker.wav"
  "impulse_responses/Yamaha 1.wav"
  "impulse_responses/Yamaha 2.wav"
  "impulse_responses/Yamaha 3.wav"
  "impulse_responses/Yamaha 4.wav")

# Neural network models, trained against our own processors by
# scripts/assets/models.sh (tools/models/train_models.py).
list(APPEND THRUM_RESOURCE_FILES
  models/BluesJrAmp_VolKnob.json
  models/MesaRecMini_ModernChannel_GainKnob.json
  models/TS9_DriveKnob.json
  models/ridir_ozod_model.json
  models/junior_1_stage.json
  models/zuro_vova_model_88_2k.json
  models/zuro_vova_model_96k.json
  models/fuzz_15.json
  models/fuzz_2.json
  models/fuzz_15_88.json
  models/fuzz_2_88.json
  models/centaur_0.json
  models/centaur_25.json
  models/centaur_50.json
  models/centaur_75.json
  models/centaur_100.json
  models/boutique_bass_model_96k.json
  models/boutique_bass_model_88_2k.json
)
