"""Level 3: a blockout until its layout lands."""

from .common import blockout, placeholder


def build(lv):
    lv.mission = "Level 3: find the way out of the house before he finds you."
    blockout(lv)
    lv.dialogue("Level 3. Stay out of his sight and reach the green mark.")
    lv.hints([[[0, -6]], [[0, -2]]])
    placeholder(lv, "Level3Light")
    placeholder(lv, "Level4Boundary")
    placeholder(lv, "Level4Light")
