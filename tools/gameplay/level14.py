"""Level 14: a blockout until its layout lands."""

from .common import blockout, placeholder


def build(lv):
    lv.mission = "Level 14: find the way out of the house before he finds you."
    blockout(lv)
    lv.dialogue("Level 14. Stay out of his sight and reach the green mark.")
    placeholder(lv, "BoundaryLevel13")
