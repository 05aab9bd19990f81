"""Builds presentation slides from a vellora-import folder through UNO.

manifest  reads manifest.json into one Slide per slide to make
layout    places the shapes of a slide (pure arithmetic, no UNO)
slides    makes the slides in an open Impress document
office    starts and ends a private headless LibreOffice
"""
