import os

import numpy as np
import pytest

OPERATIONS = ["gray", "threshold", "invert", "median", "dilate", "erode", "sobel", "prewitt"]


def data_path(*parts):
    return os.path.join(os.environ["LUMIVEX_TESTDATA_DIR"], *parts)


def picture(height, width, seed=1):
    """Colours of every kind the operations tell apart: random bytes, pure black and white
    (for dilate and erode), and halfway colours of the gray rounding (30 R + 59 G + 11 B
    ending in 50)."""
    rng = np.random.default_rng(seed)
    image = rng.integers(0, 256, (height, width, 3), dtype=np.uint8)
    pure = rng.random((height, width)) < 0.4
    image[pure] = np.where(rng.random((height, width, 1)) < 0.5, 0, 255)[pure]
    # Red-green-blue halfway colours whose gray values change if red and blue are exchanged.
    image[::5, ::3] = (0, 0, 50)
    image[1::7, ::4] = (5, 0, 0)
    image[2::6, 1::4] = (1, 0, 20)
    return image


@pytest.fixture
def photo():
    return picture(23, 31)
