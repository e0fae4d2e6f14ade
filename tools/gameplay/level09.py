"""Level 9: a blockout until its layout lands."""

from .common import blockout, placeholder


def build(lv):
    lv.mission = "Level 9: find the way out of the house before he finds you."
    blockout(lv)
    lv.dialogue("Level 9. Stay out of his sight and reach the green mark.")
    lv.hints([[[0, -6]], [[0, -2]], [[0, 2]]])
    placeholder(lv, "BoundaryLevel10")
