"""End-to-end scenarios: the shipped client against the reference back end, driven over its
automation channel. Every module named `*_e2e.py` here is one test (tests/game_e2e/CMakeLists.txt
finds them by that pattern), run as `python3 -m game_e2e.<name> NARVO NARVO_SERVER [ARTIFACTS]`
with tests/, tests/tools and tests/server on PYTHONPATH; `game_e2e.e2e` holds what they share."""
