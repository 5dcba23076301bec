# The research side's outcome measures: pure computation on a client's day
# series and the drink definitions in grams. No I/O, no screen.
gavrol_layer(gavrol_outcomes outcomes gavrol_core)
