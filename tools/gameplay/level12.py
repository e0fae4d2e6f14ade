"""Level 12: a blockout until its layout lands."""

from .common import blockout, placeholder


def build(lv):
    lv.mission = "Level 12: find the way out of the house before he finds you."
    blockout(lv)
    lv.dialogue("Level 12. Stay out of his sight and reach the green mark.")
    placeholder(lv, "HornMusic")
