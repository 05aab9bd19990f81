"""Builds presentation slides from a vellora-import folder through UNO.

manifest        reads manifest.json into the items to place
layout          places the shapes of an item slide (pure arithmetic, no UNO)
sources_layout  cuts the list of sources into slides (no UNO)
shapes          the shapes of a slide, through UNO
slides          makes the slides in an Impress document
slide_job       the slide builder inside the office's own process
office          starts and ends a private headless LibreOffice
"""
