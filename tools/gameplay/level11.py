"""Level 11: a blockout until its layout lands."""

from .common import blockout, placeholder


def build(lv):
    lv.mission = "Level 11: find the way out of the house before he finds you."
    blockout(lv)
    lv.dialogue("Level 11. Stay out of his sight and reach the green mark.")
    placeholder(lv, "BoundaryLevel12")
    placeholder(lv, "VanDoor1")
    placeholder(lv, "VanDoor2")
    placeholder(lv, "VanDoor3")
    placeholder(lv, "VanDoor4")
