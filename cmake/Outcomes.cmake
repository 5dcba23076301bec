# The research side's outcome measures: pure computation on a client's day
# series and the drink definitions in grams. No I/O, no screen.
gavrol_layer(gavrol_outcomes outcomes gavrol_core)
# The BAC equations set the screens' own estimate beside today's: the pure
# formulas of calc/ (formulas.h alone; no screen is included).
target_link_libraries(gavrol_outcomes PUBLIC gavrol_calc)
